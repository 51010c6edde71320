// The rules of the open conversation as plain functions over the message list: what a prompt
// sends along, how streamed pieces build the reply, what Stop leaves behind.
import type { ConversationEntry } from '../commands';
import type { ConversationMessage, RequestPhase, StreamChunk } from '../domain';

export const DONE_TO_IDLE_MS = 1500;
export const ERROR_TO_IDLE_MS = 3000;

export const isBlank = (text: string) => text.trim() === '';

/** What the model is given as the conversation so far: prompts and replies, never status lines. */
export function conversationFor(messages: readonly ConversationMessage[]): ConversationEntry[] {
  return messages
    .filter((message) => message.role === 'user' || message.role === 'assistant')
    .map((message) => ({ role: message.role as ConversationEntry['role'], content: message.content }));
}

/** The debug-log line for an outgoing prompt; the dots are written whatever its length. */
export function sendingLogMessage(prompt: string): string {
  return `Sending prompt: "${Array.from(prompt).slice(0, 80).join('')}..."`;
}

export function lastUserMessage(messages: readonly ConversationMessage[]): ConversationMessage | undefined {
  for (let index = messages.length - 1; index >= 0; index -= 1) {
    if (messages[index].role === 'user') return messages[index];
  }
  return undefined;
}

export const hasUserMessage = (messages: readonly ConversationMessage[]) => lastUserMessage(messages) !== undefined;

/** Why a reply ended before its stream did: Stop, or a failure of the stream. */
export type Ending = NonNullable<ConversationMessage['ending']>;

/**
 * The list with every message of `queryId` no longer streaming (every streaming message when the
 * query is not known yet), marked with `ending` when it did not finish; unchanged messages keep
 * their identity.
 */
export function endStreaming(
  messages: readonly ConversationMessage[],
  queryId: string | null,
  ending?: Ending,
  facts: ReplyFacts = {},
): ConversationMessage[] {
  return messages.map((message) =>
    message.streaming && (queryId === null || message.queryId === queryId)
      ? { ...message, streaming: false, ...(ending === undefined ? {} : { ending }), ...facts }
      : message,
  );
}

/** What a reply's footer tells: the model that answered and what it used. */
export type ReplyFacts = Pick<ConversationMessage, 'model' | 'inputTokens' | 'outputTokens' | 'tokensPerSecond' | 'cost'>;

const count = (value: unknown): number | undefined => (typeof value === 'number' && Number.isFinite(value) && value >= 0 ? value : undefined);

/** The facts a closing chunk carries; absent ones are left out. */
export function factsOf(chunk: StreamChunk): ReplyFacts {
  const facts: ReplyFacts = {
    model: typeof chunk.model === 'string' && chunk.model !== '' ? chunk.model : undefined,
    inputTokens: count(chunk.input_tokens),
    outputTokens: count(chunk.output_tokens),
    tokensPerSecond: count(chunk.tokens_per_second),
  };
  return Object.fromEntries(Object.entries(facts).filter(([, value]) => value !== undefined)) as ReplyFacts;
}

/**
 * Where the still-streaming reply of `queryId` is, or -1. Usually it is the last message; when a
 * stopped relay query keeps streaming while the next prompt's reply arrives, the two replies
 * interleave, and each piece goes to its own reply instead of starting a new message every time
 * the other query spoke last.
 */
function streamingReplyOf(messages: readonly ConversationMessage[], queryId: string): number {
  for (let index = messages.length - 1; index >= 0; index -= 1) {
    const message = messages[index];
    if (message.role === 'assistant' && message.streaming && message.queryId === queryId) return index;
  }
  return -1;
}

/** The part of the view a stream chunk may change. */
export interface StreamView {
  messages: ConversationMessage[];
  requestPhase: RequestPhase;
  loading: boolean;
  /** What the back end says while it waits (a retry after a rate limit): not part of the reply. */
  streamNotice: string | null;
}

/** What a chunk asks of the world beyond the view: a phase reset later, the current query forgotten. */
export type ChunkEffect = 'none' | 'finished' | 'failed';

export function chunkEffect(chunk: StreamChunk): ChunkEffect {
  if (chunk.event_type === 'stream_complete') return 'finished';
  if (chunk.event_type === 'error' && typeof chunk.error === 'string' && chunk.error !== '') return 'failed';
  return 'none';
}

/** Turns a failure text into the system message the list shows. */
export type ErrorMessage = (error: string) => ConversationMessage;

/**
 * Applies one chunk to the view. `errorMessage` turns a chunk's error text into the system
 * message the list shows. Kinds that change nothing answer the same object.
 */
export function applyChunk<View extends StreamView>(view: View, chunk: StreamChunk, errorMessage: ErrorMessage): View {
  const queryId = chunk.query_id;
  switch (chunk.event_type) {
    case 'text_delta': {
      if (typeof chunk.text !== 'string' || chunk.text === '') return view;
      const messages = view.messages;
      const at = streamingReplyOf(messages, queryId);
      let next: ConversationMessage[];
      if (at === -1) {
        next = [...messages, { role: 'assistant' as const, content: chunk.text, queryId, streaming: true }];
      } else {
        next = messages.slice();
        next[at] = { ...messages[at], content: messages[at].content + chunk.text };
      }
      return { ...view, messages: next, requestPhase: 'generating', streamNotice: null };
    }
    case 'notice':
      if (typeof chunk.text !== 'string' || chunk.text === '') return view;
      return { ...view, streamNotice: chunk.text };
    case 'stream_complete':
      return {
        ...view,
        messages: endStreaming(view.messages, queryId ?? '', chunk.stopped === true ? 'stopped' : undefined, factsOf(chunk)),
        requestPhase: 'done',
        loading: false,
        streamNotice: null,
      };
    case 'error':
      if (typeof chunk.error !== 'string' || chunk.error === '') return view;
      // No more of the reply will come: the part received stays, ended and marked as failed.
      return {
        ...view,
        messages: [...endStreaming(view.messages, queryId ?? '', 'failed'), errorMessage(chunk.error)],
        requestPhase: 'error',
        loading: false,
        streamNotice: null,
      };
    default:
      return view;
  }
}

/** Several chunks in arrival order, as one change. */
export function applyChunks<View extends StreamView>(view: View, chunks: readonly StreamChunk[], errorMessage: ErrorMessage): View {
  return chunks.reduce((current, chunk) => applyChunk(current, chunk, errorMessage), view);
}
