import { describe, expect, it } from 'vitest';
import type { ConversationMessage, StreamChunk } from '../domain';
import { applyChunks, endStreaming, type StreamView } from './chatFlow';

const told = (error: string): ConversationMessage => ({ role: 'system', content: `Error: ${error}` });
const prompt: ConversationMessage = { role: 'user', content: 'Explain closures' };

type Piece = Pick<StreamChunk, 'event_type' | 'text' | 'error'>;

function streamed(chunks: Piece[], queryId = 'q-1'): StreamView {
  const start: StreamView = { messages: [prompt], requestPhase: 'thinking', loading: true, streamNotice: null };
  return applyChunks(start, chunks.map((chunk) => ({ ...chunk, query_id: queryId })), told);
}

describe('how a streamed reply ends', () => {
  it.each([
    {
      end: 'its completion',
      last: { event_type: 'stream_complete' },
      reply: { role: 'assistant', content: 'Closures keep', queryId: 'q-1', streaming: false },
      after: [],
      phase: 'done',
    },
    {
      end: 'an error chunk',
      last: { event_type: 'error', error: 'relay says no' },
      reply: { role: 'assistant', content: 'Closures keep', queryId: 'q-1', streaming: false, ending: 'failed' },
      after: [{ role: 'system', content: 'Error: relay says no' }],
      phase: 'error',
    },
  ])('by $end: the part received is finished, marked as the end was', ({ last, reply, after, phase }) => {
    const view = streamed([{ event_type: 'text_delta', text: 'Closures ' }, { event_type: 'text_delta', text: 'keep' }, last]);
    expect(view.messages).toEqual([prompt, reply, ...after]);
    expect(view.requestPhase).toBe(phase);
    expect(view.loading).toBe(false);
  });

  it('an error chunk ends only its own query’s reply, and one that ends none adds just the message', () => {
    const other: ConversationMessage = { role: 'assistant', content: 'other', queryId: 'q-2', streaming: true };
    const view = applyChunks(
      { messages: [prompt, other], requestPhase: 'generating', loading: true, streamNotice: null },
      [{ query_id: 'q-1', event_type: 'error', error: 'down' }],
      told,
    );
    expect(view.messages).toEqual([prompt, other, told('down')]);
    expect(view.messages[1]).toBe(other);
  });

  it('Stop marks every reply still streaming as stopped and keeps the others as they are', () => {
    const finished: ConversationMessage = { role: 'assistant', content: 'done', queryId: 'q-0', streaming: false };
    const streaming: ConversationMessage = { role: 'assistant', content: 'half', queryId: 'q-1', streaming: true };
    const after = endStreaming([prompt, finished, streaming], null, 'stopped');
    expect(after).toEqual([prompt, finished, { ...streaming, streaming: false, ending: 'stopped' }]);
    expect(after[1]).toBe(finished);
    expect(endStreaming([streaming], 'q-1')).toEqual([{ ...streaming, streaming: false }]);
  });
});
