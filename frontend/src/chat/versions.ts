// The versions of a turn as plain functions over the message list. An edited prompt or a
// regenerated reply replaces the conversation from that message on; the part it replaced is kept
// as another version on the first message of the new part, and switching brings one version's
// messages back on screen in place of the other's.
import type { ConversationMessage, MessageVersions } from '../domain';

/** How many versions the turn has, and which of them (from 1) is on screen; null when it never branched. */
export function versionPlace(message: ConversationMessage): { shown: number; count: number } | null {
  const versions = message.versions;
  if (!versions || versions.others.length === 0) return null;
  return { shown: versions.index + 1, count: versions.others.length + 1 };
}

/** Every version of the turn that starts at `at`, in their order, the one on screen without its versions. */
function allVersions(messages: readonly ConversationMessage[], at: number): ConversationMessage[][] {
  const { versions, ...first } = messages[at];
  const shown = [first, ...messages.slice(at + 1)];
  if (!versions) return [shown];
  return [...versions.others.slice(0, versions.index), shown, ...versions.others.slice(versions.index)];
}

/** The versions the turn at `at` has once a new version replaces the one on screen: the new one last. */
export function versionsAfterReplacing(messages: readonly ConversationMessage[], at: number): MessageVersions {
  const others = allVersions(messages, at);
  return { others, index: others.length };
}

/** The conversation with the turn at `at` showing version `target` (from 0) in place of the one on screen. */
export function showVersion(messages: readonly ConversationMessage[], at: number, target: number): ConversationMessage[] {
  const all = allVersions(messages, at);
  if (target < 0 || target >= all.length || target === messages[at].versions?.index) return messages.slice();
  const [first, ...rest] = all[target];
  const others = all.filter((_, index) => index !== target);
  return [...messages.slice(0, at), { ...first, versions: { others, index: target } }, ...rest];
}

/** The conversation once the prompt at `at` is edited to `text`: the edited prompt ends it, carrying the earlier version. */
export function withEditedPrompt(messages: readonly ConversationMessage[], at: number, text: string): ConversationMessage[] {
  return [...messages.slice(0, at), { role: 'user', content: text, versions: versionsAfterReplacing(messages, at) }];
}

/** Where the reply that may be regenerated is: the last reply, with no prompt after it and one before it; -1 when there is none. */
export function regeneratableReply(messages: readonly ConversationMessage[]): number {
  for (let index = messages.length - 1; index >= 0; index -= 1) {
    const role = messages[index].role;
    if (role === 'user') return -1;
    if (role === 'assistant') return promptBefore(messages, index) === -1 ? -1 : index;
  }
  return -1;
}

/** The prompt a reply answers: the last user message before it, or -1. */
export function promptBefore(messages: readonly ConversationMessage[], at: number): number {
  for (let index = at - 1; index >= 0; index -= 1) {
    if (messages[index].role === 'user') return index;
  }
  return -1;
}

/** The last prompt of the conversation, or -1. */
export function lastPrompt(messages: readonly ConversationMessage[]): number {
  for (let index = messages.length - 1; index >= 0; index -= 1) {
    if (messages[index].role === 'user') return index;
  }
  return -1;
}

/**
 * A regenerated reply's versions wait for the reply: they go on the message at `at` once it
 * appears, while `lastKept` (the message the new part follows) is still the one before it.
 */
export interface WaitingVersions {
  conversationId: string | null;
  at: number;
  lastKept: ConversationMessage;
  versions: MessageVersions;
}

/** `messages` with the waiting versions put in place, when their reply has appeared after their prompt. */
export function withWaitingVersions(messages: ConversationMessage[], waiting: WaitingVersions): ConversationMessage[] {
  const first = messages[waiting.at];
  if (first === undefined || first.versions !== undefined || messages[waiting.at - 1] !== waiting.lastKept) return messages;
  const next = messages.slice();
  next[waiting.at] = { ...first, versions: waiting.versions };
  return next;
}
