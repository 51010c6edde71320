// The chat's actions over the main-view state: Send, Stop, Retry, feedback, and the streamed
// reply, subscribed to while the chat is mounted. Stream pieces are gathered and applied once per
// animation frame, so a fast stream costs one redraw per frame, not one per piece. Prompts go to
// the conversation's back end (backends/registry.ts). A reply whose conversation the user leaves
// goes on into that conversation, kept here and written to the history, while the new chat is
// free for a prompt of its own.
import { useCallback, useEffect, useMemo, useRef } from 'react';
import { flushSync } from 'react-dom';
import type { TFunction } from 'i18next';
import { failureText, isNative } from '../bridge';
import { onStreamChunk } from '../commands';
import { appendDebugEntry, type DebugEntry, type DebugEntryType } from '../debugLog';
import type { ChatSettings, ConversationMessage, Feedback, RequestPhase, StreamChunk, UpdateState } from '../domain';
import { failureAdvice } from '../backends/failureAdvice';
import type { BackendState, Provider, SendContext } from '../backends/provider';
import { providerOf } from '../backends/registry';
import { isRelayUnreachable } from '../failures/readableFailure';
import { newConversationId } from '../history/conversationId';
import { storedMessagesBefore } from '../history/earlierMessages';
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
  type StreamView,
} from './chatFlow';
import type { JiraHook } from './jiraHook';
import { RequestFollower } from './requestFollower';
import { withMeasuredFacts, type Flight } from './flight';
import { updateBringingVersions, useTurns, writeBringingVersions, type TurnStart } from './useTurns';
import type { WaitingVersions } from './versions';

/** Where the settings drawer should bring the user: the Claude key's field, or the local models. */
export type SettingsFocus = 'claudeKey' | 'localModels' | null;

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
  /** The open conversation's id in the history; a prompt gives it one when it has none. */
  conversationId: string | null;
  chatSettings: ChatSettings;
  streamNotice: string | null;
  showSettings: boolean;
  settingsFocus: SettingsFocus;
  /** How many of the open conversation's stored messages come before `messages[0]`, not loaded yet. */
  earlierCount?: number;
}

interface Options {
  /** The state of the last render. */
  state: React.MutableRefObject<ChatState>;
  update: UpdateState<ChatState>;
  t: TFunction;
  jiraHook: JiraHook;
  /** What the page knows of the back ends, read when a prompt is sent. */
  backends?: () => BackendState & Pick<SendContext, 'ollamaBaseUrl'>;
  /** Writes a conversation that is no longer open (its reply went on after the user left it). */
  writeAway?: (conversationId: string, messages: readonly ConversationMessage[]) => void;
}

/** How long text pieces may wait when frames do not come (a hidden window). */
const FLUSH_AT_LATEST_MS = 100;

const NO_BACKENDS = () => ({ claudeKeySaved: false, ollamaModels: [], mlxModels: [], ollamaBaseUrl: null });
const nowhere = () => {};

interface Pending {
  serial: number;
  chunk: StreamChunk;
}

export function useChatController({ state, update: given, t, jiraHook, backends = NO_BACKENDS, writeAway: givenWriteAway = nowhere }: Options) {
  // A regenerated reply's earlier versions, until the reply appears (see useTurns).
  const waiting = useRef<WaitingVersions | null>(null);
  const update = useMemo(() => updateBringingVersions(given, waiting), [given]);
  const writeAway = useMemo(() => writeBringingVersions(givenWriteAway, waiting), [givenWriteAway]);
  const follower = useRef(new RequestFollower());
  const phaseReset = useRef<ReturnType<typeof setTimeout>>();
  const pending = useRef<Pending[]>([]);
  const scheduled = useRef<{ frame: number; timer: ReturnType<typeof setTimeout> } | null>(null);
  /** Every request still running, by serial. */
  const flights = useRef(new Map<number, Flight>());
  /**
   * The conversations left while their reply ran, by the request's serial: the conversation as it
   * was left, and every piece since, so its messages are always the one folded over the other.
   */
  const away = useRef(new Map<number, { left: ConversationMessage[] | null; since: StreamChunk[] }>());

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

  // The chat tells a failure in short, with a way forward where the back end has one; the debug
  // log keeps the core's full text.
  const errorMessageFor = useCallback(
    (flight: Flight | undefined) => (error: string) => failureAdvice(t, flight?.provider.id ?? 'relay', flight?.model ?? null, error),
    [t],
  );

  /** The rest of a reply whose conversation was left: into that conversation, and to the history. */
  const applyAway = useCallback(
    (serial: number, chunks: readonly StreamChunk[]) => {
      const entry = away.current.get(serial);
      const flight = flights.current.get(serial);
      if (!entry || !flight) return;
      entry.since.push(...chunks);
      if (entry.left === null) return;
      const view: StreamView = { messages: entry.left, requestPhase: 'generating', loading: true, streamNotice: null };
      const next = applyChunks(view, entry.since, errorMessageFor(flight));
      writeAway(flight.conversationId, next.messages);
      if (next.loading) return;
      away.current.delete(serial);
      flights.current.delete(serial);
      follower.current.endCarried(serial);
    },
    [errorMessageFor, writeAway],
  );

  const flush = useCallback(() => {
    if (scheduled.current) {
      cancelAnimationFrame(scheduled.current.frame);
      clearTimeout(scheduled.current.timer);
      scheduled.current = null;
    }
    const entries = pending.current;
    if (entries.length === 0) return;
    pending.current = [];
    const bySerial = new Map<number, StreamChunk[]>();
    for (const { serial, chunk } of entries) bySerial.set(serial, [...(bySerial.get(serial) ?? []), chunk]);

    for (const [serial, chunks] of bySerial) {
      if (away.current.has(serial)) {
        applyAway(serial, chunks);
        continue;
      }
      const flight = flights.current.get(serial);
      let ending: 'finished' | 'failed' | null = null;
      for (const chunk of chunks) {
        const effect = chunkEffect(chunk);
        if (effect !== 'none') ending = effect;
        if (effect === 'failed') log('error', `Stream failed: ${chunk.error}`);
      }
      // A conversation left in the meantime already holds these pieces (see leftBehind).
      update((current) =>
        flight !== undefined && current.conversationId !== flight.conversationId ? {} : applyChunks(current, chunks, errorMessageFor(flight)),
      );
      if (ending) {
        flights.current.delete(serial);
        setPhase(ending === 'finished' ? 'done' : 'error');
      }
    }
  }, [update, errorMessageFor, setPhase, log, applyAway]);

  // Pieces are drawn within the frame that applies them: rendered at once inside the
  // animation-frame callback, they are laid out and painted in that frame's rendering update,
  // rather than one frame later after a task React would schedule for itself.
  const flushOnFrame = useCallback(() => flushSync(flush), [flush]);

  const handleChunk = useCallback(
    (chunk: StreamChunk) => {
      // Chunks of a stopped query, or of one this page did not send, are dropped as they come.
      const owner = follower.current.ownerOf(chunk.query_id);
      if (!owner) return;
      const flight = flights.current.get(owner.serial);
      const ends = chunkEffect(chunk) !== 'none';
      if (ends && owner.followed) follower.current.end();
      pending.current.push({ serial: owner.serial, chunk: flight ? withMeasuredFacts(flight, chunk, Date.now()) : chunk });
      // Text waits for the next frame; the end of a reply lands at once, with what came before it.
      if (chunk.event_type !== 'text_delta') {
        flush();
        return;
      }
      if (!scheduled.current) {
        scheduled.current = {
          frame: typeof requestAnimationFrame === 'function' ? requestAnimationFrame(flushOnFrame) : 0,
          timer: setTimeout(flushOnFrame, FLUSH_AT_LATEST_MS),
        };
      }
    },
    [flush, flushOnFrame],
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

  /** The relay answers with what the reply cost and what credit is left: both land once it has. */
  const noteAnswer = useCallback(
    (queryId: string, cost: number | undefined, remainingCredits: number | null | undefined) => {
      if (remainingCredits !== undefined && remainingCredits !== null) update({ remainingCredits });
      if (cost === undefined) return;
      const priced = (messages: ConversationMessage[]) =>
        messages.map((message) => (message.role === 'assistant' && message.queryId === queryId ? { ...message, cost } : message));
      update((current) => (current.messages.some((message) => message.queryId === queryId) ? { messages: priced(current.messages) } : {}));
    },
    [update],
  );

  /** Sends a prompt; `turn` makes it a new version of an earlier turn (an edit, a regeneration). */
  const send = useCallback(
    async (text: string, turn?: TurnStart) => {
      const before = state.current;
      if (isBlank(text) || before.loading) return;
      const settings = before.chatSettings;
      const provider: Provider = providerOf(settings.provider);
      const model = settings.provider === 'relay' ? null : settings.model ?? null;
      const known = backends();
      const unready = provider.unready(model, known);
      if (unready === 'claudeKey') {
        // Nothing is sent: the key's field opens, and the prompt stays in the composer.
        update({ showSettings: true, settingsFocus: 'claudeKey' });
        return;
      }
      if (unready === 'localModelGone') {
        update((current) => ({ messages: [...current.messages, { role: 'system', content: t('picker.modelGone', { model: model ?? '' }) }] }));
        return;
      }

      const serial = follower.current.begin();
      const fresh = newConversationId();
      const flight: Flight = { conversationId: fresh, provider, model, pieces: 0 };
      flights.current.set(serial, flight);
      update((current) => {
        flight.conversationId = current.conversationId ?? fresh;
        return {
          messages: turn ? turn.shown(current.messages) : [...current.messages, { role: 'user', content: text }],
          // An edit leaves the composer's draft alone.
          ...(turn ? {} : { input: '' }),
          loading: true,
          conversationId: flight.conversationId,
        };
      });
      state.current = { ...before, loading: true };

      if (await jiraHook(text)) {
        flights.current.delete(serial);
        if (follower.current.failed(serial)) update({ loading: false });
        return;
      }

      // A long conversation opened at its end still sends all of itself. Should the store fail
      // to answer, the prompt still goes, with the part of the conversation on screen.
      const earlierCount = before.earlierCount ?? 0;
      const earlier =
        before.conversationId !== null && earlierCount > 0
          ? await storedMessagesBefore(before.conversationId, earlierCount).catch(() => [])
          : [];
      const sentBefore = turn ? turn.context(before.messages) : before.messages;
      const conversation = conversationFor(earlier.length === 0 ? sentBefore : [...earlier, ...sentBefore]);
      log('request', sendingLogMessage(text), { conversationLength: conversation.length });
      setPhase('thinking', { requestStartTime: Date.now(), streamNotice: null });
      try {
        const answer = await provider.send(
          { prompt: text, conversation, systemPrompt: settings.systemPrompt ?? null, model },
          { relayKey: before.apiKey, ollamaBaseUrl: known.ollamaBaseUrl },
        );
        // The relay answers after the reply's last piece: its query has ended by then, and a later
        // Stop must not cancel it. Only a request still running keeps its identifier.
        follower.current.answered(serial, answer.queryId);
        if (!provider.answersAfterStream && follower.current.stoppedBeforeAnswer(serial)) {
          provider.stop(answer.queryId).catch((reason) => console.error('Failed to cancel query:', reason));
        }
        log('response', `Query ${answer.queryId} started`, { model: answer.model, provider: answer.provider ?? provider.id });
        noteAnswer(answer.queryId, answer.cost, answer.remainingCredits);
        if (provider.id === 'relay') update({ relayUnreachable: false });
      } catch (reason) {
        const error = failureText(reason);
        log('error', `Query failed: ${error}`);
        if (provider.id === 'relay') update({ relayUnreachable: isRelayUnreachable(error) });
        const told = errorMessageFor(flight)(error);
        const carried = away.current.get(serial);
        if (follower.current.endCarried(serial)) {
          away.current.delete(serial);
          flights.current.delete(serial);
          if (carried?.left) writeAway(flight.conversationId, [...endStreaming(carried.left, null, 'failed'), told]);
          return;
        }
        // One message per failure: an error chunk may already have told it, and a stopped
        // request's failure is no longer the user's concern.
        if (!follower.current.failed(serial)) return;
        flights.current.delete(serial);
        // The request is over: a reply it had begun stays, ended and marked as failed.
        update((current) => ({ messages: [...endStreaming(current.messages, null, 'failed'), told] }));
        setPhase('error', { loading: false });
      }
    },
    [state, update, t, jiraHook, log, setPhase, errorMessageFor, backends, noteAnswer, writeAway],
  );

  const stop = useCallback(() => {
    flush();
    const serial = follower.current.inProgress();
    const flight = serial === null ? undefined : flights.current.get(serial);
    const queryId = follower.current.stop();
    if (serial !== null) flights.current.delete(serial);
    setPhase('idle', { loading: false, streamNotice: null });
    // What was shown of the reply stays, finished, with the model that was writing it; the rest
    // of it will not be shown.
    const model = flight?.startModel ?? flight?.model ?? undefined;
    update((current) => ({
      messages: [...endStreaming(current.messages, null, 'stopped', model ? { model } : {}), { role: 'system', content: t('status.cancelled') }],
    }));
    if (queryId !== null) {
      (flight?.provider ?? providerOf('relay')).stop(queryId).catch((reason) => console.error('Failed to cancel query:', reason));
    }
  }, [flush, setPhase, update, t]);

  /**
   * The open conversation is about to be left (New Chat, Home, another one opened): its reply, if
   * one runs, is no longer followed but carried on into it. Called before the change that leaves,
   * so the pieces already here land in the conversation first.
   */
  const detach = useCallback(() => {
    flush();
    const serial = follower.current.inProgress();
    if (serial === null || !flights.current.has(serial)) return;
    follower.current.carry(serial);
    away.current.set(serial, { left: null, since: [] });
    clearTimeout(phaseReset.current);
  }, [flush]);

  /**
   * Inside the change that leaves `current`: a carried reply takes its conversation as it stands,
   * and the view is ready for a new prompt. React may run this change more than once, the last
   * time on the newest state (pieces drawn at a lower priority come in again below it), so the
   * conversation is taken afresh each time and the pieces since are folded over it again.
   */
  const leftBehind = useCallback(
    (current: { conversationId: string | null; messages: ConversationMessage[] }): Partial<ChatState> => {
      for (const [serial, entry] of away.current) {
        if (flights.current.get(serial)?.conversationId !== current.conversationId) continue;
        entry.left = current.messages;
        applyAway(serial, []);
      }
      return { loading: false, requestPhase: 'idle', streamNotice: null };
    },
    [applyAway],
  );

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

  const turns = useTurns({ state, update, send, waiting });

  return { send, stop, retry, feedback, handleChunk, detach, leftBehind, turns, editLastPrompt: turns.editLastPrompt };
}
