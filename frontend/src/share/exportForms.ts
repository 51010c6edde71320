// The three forms a conversation leaves the page in: plain text and markdown for the clipboard,
// JSON and markdown for a file. System messages are part of the conversation and are exported too;
// of a turn with several versions, only the one on screen.
import type { ConversationMessage } from '../domain';

type Role = ConversationMessage['role'];

/** The speaker's label; any role other than the user's and the assistant's reads as the system. */
function speaker(role: Role | string): string {
  if (role === 'user') return 'You';
  if (role === 'assistant') return 'AI';
  return 'System';
}

/** "[You]", a line break and the content, messages one empty line apart. */
export function asPlainText(messages: readonly ConversationMessage[]): string {
  return messages.map((message) => `[${speaker(message.role)}]\n${message.content}`).join('\n\n');
}

/** The bold speaker, an empty line and the content, messages set apart by a rule. */
export function asMarkdown(messages: readonly ConversationMessage[]): string {
  return messages.map((message) => `**${speaker(message.role)}**\n\n${message.content}`).join('\n\n---\n\n');
}

/** The messages as the page holds them, every key in its own order, indented by two spaces. */
export function asJson(messages: readonly ConversationMessage[]): string {
  return JSON.stringify(messages.map(withoutVersions), null, 2);
}

/** A shared conversation is the one on screen: the other versions of its turns stay home. */
function withoutVersions(message: ConversationMessage): ConversationMessage {
  if (message.versions === undefined) return message;
  const { versions: _others, ...shown } = message;
  return shown;
}

export type ExportFile = { name: string; type: string; content: string };

/** A file of the conversation, named by the moment it was made so that saves never collide. */
export function exportFile(kind: 'json' | 'markdown', messages: readonly ConversationMessage[], now: number = Date.now()): ExportFile {
  if (kind === 'json') return { name: `quorvex-chat-${now}.json`, type: 'application/json', content: asJson(messages) };
  return { name: `quorvex-chat-${now}.md`, type: 'text/markdown', content: asMarkdown(messages) };
}
