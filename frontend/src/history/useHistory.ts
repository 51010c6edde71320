// The history's actions: New Chat saves the open conversation, a saved one reopens from the
// sidebar. Every change is written whole, straight away; a failed write leaves the list in memory.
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
}

export function useHistory({ state, update }: Options) {
  const newChat = () => {
    const { messages, threads } = state.current;
    if (messages.length === 0) {
      update({ input: '' });
      return;
    }
    const saved = saveConversation(threads, messages);
    storeThreads(saved);
    update({ threads: saved, messages: [], input: '' });
  };

  const openThread = (thread: ChatThread) => {
    const next = reopenThread(state.current.threads, state.current.messages, thread);
    storeThreads(next.threads);
    update({ threads: next.threads, messages: next.messages, historyOpen: false });
  };

  const toggleSidebar = () => update((current) => ({ historyOpen: !current.historyOpen }));
  const closeSidebar = () => update({ historyOpen: false });

  return { newChat, openThread, toggleSidebar, closeSidebar };
}
