// The history's actions: New Chat, Home and leaving the page save the open conversation, a saved
// one reopens from the sidebar. Each action works on the newest state; the list is then written
// whole, once the change is drawn. A failed write leaves the list in memory and is told once.
import { useCallback, useEffect, useRef } from 'react';
import type { TFunction } from 'i18next';
import type { ChatThread, ConversationMessage, UpdateState } from '../domain';
import { reopenThread, saveConversation, storeThreads } from './threads';

/** The part of the main view the history reads and changes. */
export interface HistoryState {
  messages: ConversationMessage[];
  threads: ChatThread[];
  input: string;
  historyOpen: boolean;
}

interface Options {
  /** The state of the last render. */
  state: { readonly current: HistoryState };
  update: UpdateState<HistoryState>;
  t: TFunction;
}

/** The open conversation saved first in the list and closed; an empty one changes nothing. */
function savingOpen(current: HistoryState): Partial<HistoryState> {
  if (current.messages.length === 0) return {};
  return { threads: saveConversation(current.threads, current.messages), messages: [] };
}

export function useHistory({ state, update, t }: Options) {
  const stored = useRef(state.current.threads);
  const told = useRef(false);

  const store = useCallback(
    (threads: ChatThread[]) => {
      stored.current = threads;
      const failure = storeThreads(threads);
      if (failure === null || told.current) return;
      told.current = true;
      const content = t('history.saveFailed', {
        error: failure,
        defaultValue: 'Chat history could not be saved; your chats are kept only until the app is closed. Reason: {{error}}',
      });
      update((current) => ({ messages: [...current.messages, { role: 'system', content }] }));
    },
    [t, update],
  );

  // The list is written after every change that is drawn.
  const threads = state.current.threads;
  useEffect(() => {
    if (threads !== stored.current) store(threads);
  }, [threads, store]);

  // Leaving the page for good: there is no later drawing, so the list is written at once.
  useEffect(() => {
    const onPageHide = () => {
      const change = savingOpen(state.current);
      if (!change.threads) return;
      store(change.threads);
      update(change);
    };
    window.addEventListener('pagehide', onPageHide);
    return () => window.removeEventListener('pagehide', onPageHide);
  }, [state, store, update]);

  const newChat = () => update((current) => ({ ...savingOpen(current), input: '' }));

  /** The sidebar's New Chat: the same, and the sidebar gives way to the empty chat. */
  const newChatFromSidebar = () => update((current) => ({ ...savingOpen(current), input: '', historyOpen: false }));

  /** Home: the open conversation is saved before the caller leaves the chat. */
  const saveOpen = () => update(savingOpen);

  const openThread = (thread: ChatThread) =>
    update((current) => {
      const next = reopenThread(current.threads, current.messages, thread);
      return { threads: next.threads, messages: next.messages, historyOpen: false };
    });

  const toggleSidebar = () => update((current) => ({ historyOpen: !current.historyOpen }));
  const closeSidebar = () => update({ historyOpen: false });

  return { newChat, newChatFromSidebar, saveOpen, openThread, toggleSidebar, closeSidebar };
}
