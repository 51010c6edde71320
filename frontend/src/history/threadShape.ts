// What the page takes for a conversation (a ChatThread) and for one of its messages when it reads
// them from somewhere it did not write itself: the history kept before the store, or a file.
import type { ChatThread, ConversationMessage } from '../domain';

const ROLES: readonly string[] = ['user', 'assistant', 'system'];
/** The store's limit on an id, in UTF-8 bytes. */
const ID_BYTES = 128;

const isRecord = (value: unknown): value is Record<string, unknown> =>
  value !== null && typeof value === 'object' && !Array.isArray(value);

export function isMessage(value: unknown): value is ConversationMessage {
  return isRecord(value) && typeof value.role === 'string' && ROLES.includes(value.role) && typeof value.content === 'string';
}

export function isThread(value: unknown): value is ChatThread {
  return (
    isRecord(value) &&
    typeof value.id === 'string' &&
    value.id !== '' &&
    new TextEncoder().encode(value.id).length <= ID_BYTES &&
    Array.isArray(value.messages) &&
    value.messages.every(isMessage)
  );
}

/** A reply kept while it was still streaming reads back as finished: no stream continues it. */
export function settled<Thread extends ChatThread>(thread: Thread): Thread {
  if (!thread.messages.some((message) => message.streaming === true)) return thread;
  return { ...thread, messages: settledMessages(thread.messages) };
}

/** The same for some of a conversation's messages. */
export function settledMessages(messages: ConversationMessage[]): ConversationMessage[] {
  if (!messages.some((message) => message.streaming === true)) return messages;
  return messages.map((message) => (message.streaming === true ? { ...message, streaming: false } : message));
}
