// One request on its way: the conversation it belongs to, the back end and model it went to, and
// when its pieces came, so a local model's speed can be measured when its server does not say.
import type { Provider } from '../backends/provider';
import type { StreamChunk } from '../domain';

export interface Flight {
  conversationId: string;
  provider: Provider;
  model: string | null;
  /** The model the stream's start named. */
  startModel?: string;
  firstPieceAt?: number;
  lastPieceAt?: number;
  pieces: number;
}

/**
 * Notes `chunk` on the flight and answers it as the chat applies it: a closing chunk gains the
 * model that answered when it names none, and for a back end that reports a speed but did not, one
 * measured from the first to the last piece (tokens when counted, else pieces).
 */
export function withMeasuredFacts(flight: Flight, chunk: StreamChunk, now: number): StreamChunk {
  if (chunk.event_type === 'message_start' && typeof chunk.model === 'string' && chunk.model !== '') flight.startModel = chunk.model;
  if (chunk.event_type === 'text_delta') {
    flight.firstPieceAt ??= now;
    flight.lastPieceAt = now;
    flight.pieces += 1;
  }
  if (chunk.event_type !== 'stream_complete') return chunk;
  const model = typeof chunk.model === 'string' && chunk.model !== '' ? chunk.model : flight.startModel ?? flight.model ?? undefined;
  let measured: number | undefined;
  const seconds = ((flight.lastPieceAt ?? 0) - (flight.firstPieceAt ?? 0)) / 1000;
  if (flight.provider.measuresSpeed && typeof chunk.tokens_per_second !== 'number' && seconds > 0) {
    const tokens = typeof chunk.output_tokens === 'number' ? chunk.output_tokens : flight.pieces;
    measured = Math.round((tokens / seconds) * 10) / 10;
  }
  return { ...chunk, ...(model ? { model } : {}), ...(measured !== undefined ? { tokens_per_second: measured } : {}) };
}
