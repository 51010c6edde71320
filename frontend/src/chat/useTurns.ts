// Edit and resend, regenerate, and the switch between a turn's versions, over the chat's state.
// An edit or a regeneration goes out the way the composer sends (the controller's send), with the
// messages before its prompt as the conversation so far. A regenerated reply does not exist yet
// when the old one leaves the screen, so its versions wait (`WaitingVersions`) and are put on the
// first message of the new part by every change that brings it: on screen, and in a conversation
// the user left while the reply ran. Positions are the conversation's (earlier messages not loaded
// count), as the list numbers its rows.
import { useCallback, useEffect, useMemo, useState } from 'react';
import type { ConversationMessage, UpdateState } from '../domain';
import { isBlank } from './chatFlow';
import {
  lastPrompt,
  promptBefore,
  regeneratableReply,
  showVersion,
  versionsAfterReplacing,
  withEditedPrompt,
  withWaitingVersions,
  type WaitingVersions,
} from './versions';

/** How a prompt that begins a new version goes out: what is on screen then, and what is sent before it. */
export interface TurnStart {
  shown: (messages: ConversationMessage[]) => ConversationMessage[];
  context: (messages: ConversationMessage[]) => ConversationMessage[];
}

interface TurnState {
  messages: ConversationMessage[];
  loading: boolean;
  conversationId: string | null;
  earlierCount?: number;
}

type Waiting = { current: WaitingVersions | null };

/** `update`, with waiting versions put on their reply by any change that brings it. */
export function updateBringingVersions<State extends TurnState>(update: UpdateState<State>, waiting: Waiting): UpdateState<State> {
  return (change) => {
    if (waiting.current === null) return update(change);
    update((current) => {
      const partial = typeof change === 'function' ? change(current) : change;
      const entry = waiting.current;
      const id = partial.conversationId !== undefined ? partial.conversationId : current.conversationId;
      if (!partial.messages || entry === null || (entry.conversationId !== null && entry.conversationId !== id)) return partial;
      return { ...partial, messages: withWaitingVersions(partial.messages, entry) };
    });
  };
}

/** The same for the writes of a conversation left while its regenerated reply ran. */
export function writeBringingVersions(
  write: (id: string, messages: readonly ConversationMessage[]) => void,
  waiting: Waiting,
): (id: string, messages: readonly ConversationMessage[]) => void {
  return (id, messages) => {
    const entry = waiting.current;
    if (entry === null || (entry.conversationId !== null && entry.conversationId !== id)) return write(id, messages);
    write(id, withWaitingVersions(messages.slice(), entry));
  };
}

interface Options {
  state: { readonly current: TurnState };
  update: UpdateState<TurnState>;
  send: (text: string, turn?: TurnStart) => Promise<void>;
  waiting: Waiting;
}

export function useTurns({ state, update, send, waiting }: Options) {
  /** The position of the prompt being edited, or null. */
  const [editing, setEditing] = useState<number | null>(null);
  const conversationId = state.current.conversationId;
  useEffect(() => setEditing(null), [conversationId]);

  const offset = useCallback(() => state.current.earlierCount ?? 0, [state]);

  const startEdit = useCallback(
    (position: number) => {
      if (!state.current.loading) setEditing(position);
    },
    [state],
  );
  const cancelEdit = useCallback(() => setEditing(null), []);

  const submitEdit = useCallback(
    (position: number, text: string) => {
      const at = position - offset();
      const current = state.current;
      if (isBlank(text) || current.loading || current.messages[at]?.role !== 'user') return;
      setEditing(null);
      waiting.current = null;
      void send(text, { shown: (messages) => withEditedPrompt(messages, at, text), context: (messages) => messages.slice(0, at) });
    },
    [state, offset, send, waiting],
  );

  const regenerate = useCallback(() => {
    const { messages, loading, conversationId: id } = state.current;
    const at = regeneratableReply(messages);
    if (loading || at === -1) return;
    const prompt = promptBefore(messages, at);
    setEditing(null);
    void send(messages[prompt].content, {
      shown: (current) => {
        const kept = current.slice(0, at);
        waiting.current = { conversationId: id, at, lastKept: kept[at - 1], versions: versionsAfterReplacing(current, at) };
        return kept;
      },
      context: (current) => current.slice(0, prompt),
    });
  }, [state, send, waiting]);

  const switchVersion = useCallback(
    (position: number, target: number) => {
      const at = position - offset();
      update((current) => (current.loading || !current.messages[at]?.versions ? {} : { messages: showVersion(current.messages, at, target) }));
    },
    [offset, update],
  );

  /** Opens the last prompt for editing; false when there is none, or a reply is streaming. */
  const editLastPrompt = useCallback(() => {
    const { messages, loading } = state.current;
    const at = lastPrompt(messages);
    if (loading || at === -1) return false;
    setEditing(offset() + at);
    return true;
  }, [state, offset]);

  return useMemo(
    () => ({ editing, startEdit, cancelEdit, submitEdit, regenerate, switchVersion, editLastPrompt }),
    [editing, startEdit, cancelEdit, submitEdit, regenerate, switchVersion, editLastPrompt],
  );
}

export type TurnControls = ReturnType<typeof useTurns>;
