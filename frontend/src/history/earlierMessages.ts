// A long conversation opened at its end holds only its last messages in the page; the rest stay
// in the store until the list scrolls to them. These are the rules of that: how much is read at
// once, and reading the messages before the loaded ones.
import type { ConversationMessage } from '../domain';
import { readMessages } from './historyCommands';
import { settledMessages } from './threadShape';

/** How many of a conversation's last messages are read when it opens: a conversation this long or shorter opens whole. */
export const OPENING_MESSAGES = 150;
/** How many earlier messages are read at a time as the list nears its loaded start. */
export const PAGE_MESSAGES = 200;
/** A search hit far back is loaded with this many messages before it, so it can be centred. */
export const FOUND_MARGIN = 20;

/** Messages `from` up to `before` of conversation `id`, as the page keeps them, and where they start. */
export async function messagesBetween(id: string, from: number, before: number): Promise<{ start: number; messages: ConversationMessage[] }> {
  const page = await readMessages(id, before, Math.max(0, before - from));
  return { start: page.start, messages: settledMessages(page.messages) };
}

let kept: { id: string; count: number; messages: ConversationMessage[] } | null = null;

/**
 * Every message of conversation `id` before its first `count` (what the page has not loaded):
 * a prompt sends the whole conversation along. Kept for the next prompt of the same
 * conversation, since its messages before the loaded ones do not change while it is open.
 */
export async function storedMessagesBefore(id: string, count: number): Promise<ConversationMessage[]> {
  if (count === 0) return [];
  if (kept !== null && kept.id === id && kept.count === count) return kept.messages;
  const { messages } = await messagesBetween(id, 0, count);
  kept = { id, count, messages };
  return messages;
}
