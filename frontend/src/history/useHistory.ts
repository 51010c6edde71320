// The history's actions over the main view: New Chat and Home leave the open conversation (what is
// not yet written is written first), a stored one opens from the sidebar under its own id, one is
// deleted. Each action works on the newest state, so a reply that ended in the same moment is
// written whole. A reply still running when its conversation is left goes on into that
// conversation (the chat carries it); the chat it leaves for starts empty, with the last choice
// of model, or the opened conversation's own. A long conversation opens at its end, with only its
// last messages read; earlier ones are read as the list scrolls towards them, before a search hit
// among them is shown, and before the conversation is shared.
import { useCallback, useEffect, useMemo, useRef } from 'react';
import type { TFunction } from 'i18next';
import { failureText } from '../bridge';
import { newChatSettings } from '../backends/lastChoice';
import type { ChatSettings, ConversationMessage, FoundMessage, RequestPhase, UpdateState } from '../domain';
import { newConversationId } from './conversationId';
import { deleteConversation, openConversationEnd } from './historyCommands';
import { FOUND_MARGIN, messagesBetween, OPENING_MESSAGES } from './earlierMessages';
import { historyChanges } from './historyChanges';
import { settled } from './threadShape';
import { useEarlierMessages } from './useEarlierMessages';
import { useHistoryStart } from './useHistoryStart';
import { useHistoryWriter } from './useHistoryWriter';

/** The part of the main view the history reads and changes. */
export interface HistoryState {
  messages: ConversationMessage[];
  conversationId: string | null;
  input: string;
  historyOpen: boolean;
  /** The message a search hit led to, to bring into view once the conversation shows. */
  foundMessage: FoundMessage | null;
  chatSettings: ChatSettings;
  loading: boolean;
  requestPhase: RequestPhase;
  streamNotice: string | null;
  /** How many of the open conversation's stored messages come before `messages[0]`, not loaded yet. */
  earlierCount: number;
  /** The share dialog is asked for: it needs the whole conversation. */
  shareOpen?: boolean;
}

/** The chat's side of leaving a conversation while its reply may still run. */
export interface RunningReply {
  /** Before the change that leaves: the reply is carried on into its own conversation. */
  detach: () => void;
  /** Inside that change: the view it answers is ready for a new prompt. */
  leftBehind: (current: HistoryState) => Partial<HistoryState>;
}

const noReply: RunningReply = { detach: () => {}, leftBehind: () => ({}) };

interface Options {
  /** The state of the last render. */
  state: { readonly current: HistoryState };
  update: UpdateState<HistoryState>;
  t: TFunction;
  reply?: RunningReply;
}

export function useHistory({ state, update, t, reply = noReply }: Options) {
  const changes = useMemo(() => historyChanges(), []);
  const writing = useHistoryWriter({ state, update, t, changes });
  useHistoryStart({ update, t, changes, storeUnusable: writing.alreadyTold });
  // Counts the openings: only the answer to the latest one is shown.
  const openings = useRef(0);
  const translate = useRef(t);
  translate.current = t;
  const loadEarlier = useEarlierMessages({ state, update, adopt: writing.adoptEarlier });

  // Sharing shows the whole conversation: what is not loaded yet is read first.
  const { shareOpen = false, earlierCount, conversationId } = state.current;
  useEffect(() => {
    if (shareOpen && earlierCount > 0) void loadEarlier(0);
  }, [shareOpen, earlierCount, conversationId, loadEarlier]);

  /** The change that leaves the open conversation for an empty one. */
  const leaving = useCallback(
    (current: HistoryState, fresh: string): Partial<HistoryState> => {
      writing.leave(current, fresh);
      return {
        ...reply.leftBehind(current),
        messages: [],
        earlierCount: 0,
        conversationId: null,
        input: '',
        foundMessage: null,
        chatSettings: newChatSettings(),
      };
    },
    [writing, reply],
  );

  const newChat = () => {
    const fresh = newConversationId();
    reply.detach();
    update((current) => leaving(current, fresh));
  };

  /** The sidebar's New Chat: the same, and the sidebar gives way to the empty chat. */
  const newChatFromSidebar = () => {
    const fresh = newConversationId();
    reply.detach();
    update((current) => ({ ...leaving(current, fresh), historyOpen: false }));
  };

  /** Home: the open conversation is written and left; the caller takes the chat off the screen. */
  const leaveConversation = () => {
    const fresh = newConversationId();
    reply.detach();
    update((current) => {
      writing.leave(current, fresh);
      // Left, what is on screen is no longer that conversation: it is all the messages there are.
      return { ...reply.leftBehind(current), conversationId: null, foundMessage: null, earlierCount: 0 };
    });
  };

  /** Opens stored conversation `id`, brought into view at message `position` when one is given. */
  const open = async (id: string, position: number | null = null) => {
    openings.current += 1;
    const serial = openings.current;
    const found = position === null ? null : { index: position, serial };
    if (state.current.conversationId === id) {
      // Already open, perhaps with messages the store does not have yet: it stays as it is, with
      // the found message's part read first when it is not loaded.
      if (position !== null && position < state.current.earlierCount) await loadEarlier(Math.max(0, position - FOUND_MARGIN));
      if (serial !== openings.current) return;
      update({ historyOpen: false, foundMessage: found });
      return;
    }
    let messages: ConversationMessage[];
    let earlierCount: number;
    let chatSettings: ChatSettings;
    try {
      const thread = settled(await openConversationEnd(id, OPENING_MESSAGES));
      messages = thread.messages;
      earlierCount = thread.start;
      if (position !== null && position < earlierCount) {
        const earlier = await messagesBetween(id, Math.max(0, position - FOUND_MARGIN), earlierCount);
        messages = [...earlier.messages, ...messages];
        earlierCount = earlier.start;
      }
      // A conversation kept before settings were stored was a relay conversation.
      chatSettings = thread.settings ?? { provider: 'relay' };
    } catch (reason) {
      if (serial !== openings.current) return;
      const content = translate.current('history.openFailed', {
        error: failureText(reason),
        defaultValue: 'The chat could not be opened: {{error}}',
      });
      update((current) => ({ historyOpen: false, messages: [...current.messages, { role: 'system', content }] }));
      return;
    }
    if (serial !== openings.current) return;
    const fresh = newConversationId();
    writing.adopt(id, messages, earlierCount);
    if (state.current.conversationId !== id) reply.detach();
    update((current) => {
      if (current.conversationId === id) return { messages, earlierCount, conversationId: id, historyOpen: false, foundMessage: found };
      writing.leave(current, fresh);
      return { ...reply.leftBehind(current), messages, earlierCount, conversationId: id, historyOpen: false, foundMessage: found, chatSettings };
    });
  };

  /** Deletes stored conversation `id`; an open one stays on screen as a conversation not yet saved. */
  const remove = async (id: string) => {
    await writing.forget(id);
    await deleteConversation(id);
    changes.notify();
  };

  const toggleSidebar = () => update((current) => ({ historyOpen: !current.historyOpen }));
  const closeSidebar = () => update({ historyOpen: false });

  return {
    changes,
    newChat,
    newChatFromSidebar,
    leaveConversation,
    open,
    remove,
    toggleSidebar,
    closeSidebar,
    writeAway: writing.writeAway,
    loadEarlier,
  };
}
