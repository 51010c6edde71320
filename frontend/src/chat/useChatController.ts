// The chat's actions over the main-view state: Send, Stop, Retry, feedback, and the streamed
// reply, subscribed to while the chat is mounted. Stream pieces are gathered and applied once per
// animation frame, so a fast stream costs one redraw per frame, not one per piece.
import { useCallback, useEffect, useRef } from 'react';
import type { TFunction } from 'i18next';
import { cancelQuery, onStreamChunk, sendQuery } from '../commands';
import { failureText, isNative } from '../bridge';
import { appendDebugEntry, type DebugEntry, type DebugEntryType } from '../debugLog';
import type { ConversationMessage, Feedback, RequestPhase, StreamChunk, UpdateState } from '../domain';
import { failureMessage } from '../failures/failureMessage';
import { isRelayUnreachable } from '../failures/readableFailure';
import {
  applyChunks,
  chunkEffect,
  conversationFor,
  DONE_TO_IDLE_MS,
  endStreaming,
  ERROR_TO_IDLE_MS,
  isBlank,
  lastUserMessage,
  sendingLogMessage,
} from './chatFlow';
import type { JiraHook } from './jiraHook';
import { RequestFollower } from './requestFollower';

/** The part of the main view the chat reads and changes. */
export interface ChatState {
  messages: ConversationMessage[];
  input: string;
  loading: boolean;
  requestPhase: RequestPhase;
  requestStartTime: number;
  apiKey: string;
  remainingCredits: number | null;
  debugLog: DebugEntry[];
  /** The last query found no relay endpoint answering; the next success clears it. */
  relayUnreachable: boolean;
}

interface Options {
  /** The state of the last render. */
  state: React.MutableRefObject<ChatState>;
  update: UpdateState<ChatState>;
  t: TFunction;
  jiraHook: JiraHook;
}

/** How long text pieces may wait when frames do not come (a hidden window). */
const FLUSH_AT_LATEST_MS = 100;

export function useChatController({ state, update, t, jiraHook }: Options) {
  const follower = useRef(new RequestFollower());
  const phaseReset = useRef<ReturnType<typeof setTimeout>>();
  const pending = useRef<StreamChunk[]>([]);
  const scheduled = useRef<{ frame: number; timer: ReturnType<typeof setTimeout> } | null>(null);

  const log = useCallback(
    (type: DebugEntryType, message: string, data?: unknown) =>
      update((current) => ({ debugLog: appendDebugEntry(current.debugLog, { type, message, data }) })),
    [update],
  );

  /** A new phase; a later return to idle is planned for done and error, and replaced by any newer phase. */
  const setPhase = useCallback(
    (phase: RequestPhase, extra: Partial<ChatState> = {}) => {
      clearTimeout(phaseReset.current);
      update({ requestPhase: phase, ...extra });
      const delay = phase === 'done' ? DONE_TO_IDLE_MS : phase === 'error' ? ERROR_TO_IDLE_MS : 0;
      if (delay > 0) phaseReset.current = setTimeout(() => update({ requestPhase: 'idle' }), delay);
    },
    [update],
  );

  // The chat tells a failure in short; the debug log keeps the core's full text.
  const errorMessage = useCallback((error: string) => failureMessage((shown) => t('status.error', { error: shown }), error), [t]);

  const flush = useCallback(() => {
    if (scheduled.current) {
      cancelAnimationFrame(scheduled.current.frame);
      clearTimeout(scheduled.current.timer);
      scheduled.current = null;
    }
    const chunks = pending.current;
    if (chunks.length === 0) return;
    pending.current = [];
    let ending: 'finished' | 'failed' | null = null;
    for (const chunk of chunks) {
      const effect = chunkEffect(chunk);
      if (effect !== 'none') ending = effect;
      if (effect === 'failed') log('error', `Stream failed: ${chunk.error}`);
    }
    update((current) => applyChunks(current, chunks, errorMessage));
    if (ending) setPhase(ending === 'finished' ? 'done' : 'error');
  }, [update, errorMessage, setPhase, log]);

  const handleChunk = useCallback(
    (chunk: StreamChunk) => {
      // Chunks of a stopped query, or of one this page did not send, are dropped as they come.
      if (!follower.current.owns(chunk.query_id)) return;
      if (chunkEffect(chunk) !== 'none') follower.current.end();
      pending.current.push(chunk);
      // Text waits for the next frame; the end of a reply lands at once, with what came before it.
      if (chunk.event_type !== 'text_delta') {
        flush();
        return;
      }
      if (!scheduled.current) {
        scheduled.current = {
          frame: typeof requestAnimationFrame === 'function' ? requestAnimationFrame(flush) : 0,
          timer: setTimeout(flush, FLUSH_AT_LATEST_MS),
        };
      }
    },
    [flush],
  );

  // Renewed with the handler, which changes with the language of the error messages.
  useEffect(() => {
    if (!isNative()) return;
    let active = true;
    let unlisten: (() => void) | null = null;
    void onStreamChunk(handleChunk).then((stop) => {
      if (active) unlisten = stop;
      else stop();
    });
    return () => {
      active = false;
      unlisten?.();
    };
  }, [handleChunk]);

  const send = useCallback(
    async (text: string) => {
      const before = state.current;
      if (isBlank(text) || before.loading) return;
      const serial = follower.current.begin();
      update((current) => ({ messages: [...current.messages, { role: 'user', content: text }], input: '', loading: true }));
      state.current = { ...before, loading: true };

      if (await jiraHook(text)) {
        if (follower.current.failed(serial)) update({ loading: false });
        return;
      }

      const conversation = conversationFor(before.messages);
      log('request', sendingLogMessage(text), { conversationLength: conversation.length });
      setPhase('thinking', { requestStartTime: Date.now() });
      try {
        const answer = await sendQuery({
          prompt: text,
          api_key: before.apiKey,
          api_url: null,
          system_prompt: null,
          max_tokens: null,
          conversation,
        });
        // The relay answers after the reply's last piece: its query has ended by then, and a later
        // Stop must not cancel it. Only a request still running keeps its identifier.
        follower.current.answered(serial, answer.query_id);
        log('response', `Query ${answer.query_id} started`, { model: answer.model, provider: answer.provider });
        if (answer.remaining_credits !== undefined && answer.remaining_credits !== null) {
          update({ remainingCredits: answer.remaining_credits });
        }
        update({ relayUnreachable: false });
      } catch (reason) {
        const error = failureText(reason);
        log('error', `Query failed: ${error}`);
        update({ relayUnreachable: isRelayUnreachable(error) });
        // One message per failure: an error chunk may already have told it, and a stopped
        // request's failure is no longer the user's concern.
        if (!follower.current.failed(serial)) return;
        // The request is over: a reply it had begun stays, ended and marked as failed.
        update((current) => ({ messages: [...endStreaming(current.messages, null, 'failed'), errorMessage(error)] }));
        setPhase('error', { loading: false });
      }
    },
    [state, update, jiraHook, log, setPhase, errorMessage],
  );

  const stop = useCallback(() => {
    flush();
    const queryId = follower.current.stop();
    setPhase('idle', { loading: false });
    // What was shown of the reply stays, finished; the rest of it will not be shown.
    update((current) => ({
      messages: [...endStreaming(current.messages, null, 'stopped'), { role: 'system', content: t('status.cancelled') }],
    }));
    if (queryId !== null) {
      cancelQuery(queryId).catch((reason) => console.error('Failed to cancel query:', reason));
    }
  }, [flush, setPhase, update, t]);

  const retry = useCallback(() => {
    const last = lastUserMessage(state.current.messages);
    if (last) void send(last.content);
  }, [state, send]);

  const feedback = useCallback((direction: Feedback, index: number) => log('info', `Feedback: ${direction} on message ${index}`), [log]);

  useEffect(
    () => () => {
      clearTimeout(phaseReset.current);
      if (scheduled.current) {
        cancelAnimationFrame(scheduled.current.frame);
        clearTimeout(scheduled.current.timer);
      }
    },
    [],
  );

  return { send, stop, retry, feedback, handleChunk };
}
