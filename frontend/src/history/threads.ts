// Saved conversations: how a thread is made from the open conversation, how the list changes
// when one is saved or reopened, and how the sidebar groups and filters it.
import type { ChatThread, ConversationMessage } from '../domain';
import { readJsonList, storeSetting, STORAGE_KEYS } from '../storage';

export const TITLE_LENGTH = 60;
export const UNTITLED = 'New Chat';

const DAY_MS = 86_400_000;

/** Up to six base-36 digits of a random fraction, such as "k3x9q1". */
function randomSuffix(random: () => number): string {
  return random().toString(36).slice(2, 8);
}

/**
 * The message as a saved thread holds it: a reply still streaming is kept as finished, since no
 * stream continues it once it is saved.
 */
function settled(message: ConversationMessage): ConversationMessage {
  return message !== null && typeof message === 'object' && message.streaming === true ? { ...message, streaming: false } : message;
}

export function buildThread(
  messages: readonly ConversationMessage[],
  now: number = Date.now(),
  random: () => number = Math.random,
): ChatThread {
  const firstPrompt = messages.find((message) => message.role === 'user');
  return {
    id: `thread-${now}-${randomSuffix(random)}`,
    // Cut by characters as typed, so an emoji is never split in half.
    title: firstPrompt ? Array.from(firstPrompt.content).slice(0, TITLE_LENGTH).join('') : UNTITLED,
    messages: messages.map(settled),
    createdAt: now,
    updatedAt: now,
  };
}

/** The history after New Chat: the open conversation first, when there is one. */
export function saveConversation(threads: readonly ChatThread[], messages: readonly ConversationMessage[], now?: number): ChatThread[] {
  return messages.length === 0 ? [...threads] : [buildThread(messages, now), ...threads];
}

/**
 * Reopening `thread`: the open conversation is saved first (when there is one), the reopened
 * thread leaves the list while it is open.
 */
export function reopenThread(
  threads: readonly ChatThread[],
  openMessages: readonly ConversationMessage[],
  thread: ChatThread,
  now?: number,
): { threads: ChatThread[]; messages: ConversationMessage[] } {
  const saved = saveConversation(threads, openMessages, now);
  return { threads: saved.filter((candidate) => candidate.id !== thread.id), messages: [...thread.messages] };
}

export type AgeGroup = 'today' | 'yesterday' | 'thisWeek' | 'older';
export const AGE_GROUPS: readonly AgeGroup[] = ['today', 'yesterday', 'thisWeek', 'older'];

export function ageGroup(updatedAt: number, now: number): AgeGroup {
  const age = now - updatedAt;
  if (age < DAY_MS) return 'today';
  if (age < 2 * DAY_MS) return 'yesterday';
  if (age < 7 * DAY_MS) return 'thisWeek';
  return 'older';
}

/** The threads whose title holds the query, ignoring case; a blank query keeps them all. */
export function filterThreads(threads: readonly ChatThread[], query: string): ChatThread[] {
  const wanted = query.trim().toLowerCase();
  if (wanted === '') return [...threads];
  return threads.filter((thread) => String(thread.title ?? '').toLowerCase().includes(wanted));
}

/** The non-empty groups in their fixed order, each keeping the list's order. */
export function groupThreads(threads: readonly ChatThread[], now: number): { group: AgeGroup; threads: ChatThread[] }[] {
  return AGE_GROUPS.map((group) => ({
    group,
    threads: threads.filter((thread) => ageGroup(Number(thread.updatedAt) || 0, now) === group),
  })).filter((entry) => entry.threads.length > 0);
}

/**
 * The saved list; anything unreadable gives none, and entries that are not threads are skipped.
 * A reply saved while it was still streaming reads back as finished.
 */
export function readThreads(): ChatThread[] {
  return readJsonList<ChatThread>(STORAGE_KEYS.chatThreads)
    .filter((thread) => thread !== null && typeof thread === 'object' && typeof thread.id === 'string' && Array.isArray(thread.messages))
    .map((thread) => (thread.messages.some((message) => message !== settled(message)) ? { ...thread, messages: thread.messages.map(settled) } : thread));
}

/** Writes the whole list; answers null when it was stored, else why it was not. */
export function storeThreads(threads: readonly ChatThread[]): string | null {
  return storeSetting(STORAGE_KEYS.chatThreads, JSON.stringify(threads));
}
