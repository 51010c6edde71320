// The open conversation written to the store as its messages become final. The conversation gets
// its id when its first prompt or reply appears (notices alone, such as the history's own at
// start, make no conversation); every drawn change is handed to the writer; leaving the
// page writes what is left at once. A failed write is told once a run in the chat, with the
// reason: the chat stays in memory and is written when the store takes it again.
import { useCallback, useEffect, useRef } from 'react';
import type { TFunction } from 'i18next';
import { failureText } from '../bridge';
import type { ChatSettings, ConversationMessage, UpdateState } from '../domain';
import { newConversationId } from './conversationId';
import { saveMessages } from './historyCommands';
import type { HistoryChanges } from './historyChanges';
import { HistoryWriter } from './historyWriter';

/** The part of the main view the writer reads and changes. */
export interface WrittenState {
  messages: ConversationMessage[];
  /** The open conversation's id in the store; null until its first message, and after it is left. */
  conversationId: string | null;
  /** Stored with the conversation at each write. */
  chatSettings?: ChatSettings;
  /** How many stored messages come before `messages[0]` (a long conversation opened at its end). */
  earlierCount?: number;
}

interface Options {
  /** The state of the last render. */
  state: { readonly current: WrittenState };
  update: UpdateState<WrittenState>;
  t: TFunction;
  changes: HistoryChanges;
}

/** Whether the messages from `from` on hold a prompt or a reply: notices alone are no conversation. */
function holdsChat(messages: readonly ConversationMessage[], from: number): boolean {
  for (let index = from; index < messages.length; index += 1) {
    if (messages[index].role !== 'system') return true;
  }
  return false;
}

export function useHistoryWriter({ state, update, t, changes }: Options) {
  const writer = useRef<HistoryWriter | null>(null);
  // Messages on screen that belong to no conversation: those of an open conversation that was
  // deleted. Only a message after them starts a new one.
  const detached = useRef(0);
  const told = useRef(false);
  const translate = useRef(t);
  translate.current = t;

  /** The chat says once a run that the history cannot be written, and why. */
  const tellFailure = useCallback(
    (reason: unknown) => {
      const error = failureText(reason);
      console.warn(`The history could not be written: ${error}`);
      if (told.current) return;
      told.current = true;
      const content = translate.current('history.saveFailed', {
        error,
        defaultValue: 'The chat history could not be saved: {{error}}\nThe chat is kept in memory and will be saved when possible.',
      });
      update((current) => ({ messages: [...current.messages, { role: 'system', content }] }));
    },
    [update],
  );

  // Each conversation's settings as last seen, sent with its writes (also once it is no longer open).
  const settingsOf = useRef(new Map<string, ChatSettings>());

  useEffect(() => {
    const save = (id: string, start: number, messages: Parameters<typeof saveMessages>[2]) => saveMessages(id, start, messages, settingsOf.current.get(id));
    const created = new HistoryWriter({ save, onFailure: tellFailure, onWritten: () => changes.notify() });
    writer.current = created;
    return () => {
      created.stop();
      if (writer.current === created) writer.current = null;
    };
  }, [tellFailure, changes]);

  const { messages, conversationId, chatSettings, earlierCount = 0 } = state.current;
  if (conversationId !== null && chatSettings !== undefined) settingsOf.current.set(conversationId, chatSettings);

  // A stored conversation's settings changed (another model picked, a system prompt edited): they
  // are written at once, with no message, so reopening it brings them back even when nothing more
  // is sent. The first sight of a conversation (just made, or opened) changes nothing stored.
  const settingsSeen = useRef(new Map<string, string>());
  const settingsText = chatSettings === undefined ? null : JSON.stringify(chatSettings);
  useEffect(() => {
    if (conversationId === null || settingsText === null) return;
    const before = settingsSeen.current.get(conversationId);
    settingsSeen.current.set(conversationId, settingsText);
    if (before === undefined || before === settingsText) return;
    // A failure here is not told: the conversation's next write carries the same settings.
    saveMessages(conversationId, 0, [], JSON.parse(settingsText) as ChatSettings).catch(() => {});
  }, [conversationId, settingsText]);

  // A conversation's first prompt or reply gives it its id.
  useEffect(() => {
    if (messages.length === 0) detached.current = 0;
    if (conversationId !== null || !holdsChat(messages, detached.current)) return;
    const fresh = newConversationId();
    update((current) => (current.conversationId === null && holdsChat(current.messages, detached.current) ? { conversationId: fresh } : {}));
  }, [conversationId, messages, update]);

  useEffect(() => {
    writer.current?.observe(conversationId, messages, earlierCount);
  }, [conversationId, messages, earlierCount]);

  /** The open conversation's id, or the one it gets now if it has none yet (`fresh`). */
  const idOf = useCallback(
    (current: WrittenState, fresh: string) => current.conversationId ?? (holdsChat(current.messages, detached.current) ? fresh : null),
    [],
  );

  // Leaving the page for good: nothing runs after this, so what is left is sent at once.
  useEffect(() => {
    const onPageHide = () => {
      const current = state.current;
      const id = idOf(current, newConversationId());
      if (id === null) return;
      if (current.conversationId === null) update((newest) => (newest.conversationId === null ? { conversationId: id } : {}));
      writer.current?.flushNow(id, current.messages, current.earlierCount ?? 0);
    };
    window.addEventListener('pagehide', onPageHide);
    return () => window.removeEventListener('pagehide', onPageHide);
  }, [state, update, idOf]);

  /**
   * The conversation in `current` is being left (New Chat, Home, another one opened): whatever of
   * it is not written yet is written, a streaming reply as partial. Safe inside a state change,
   * which React may run twice: the second time finds the same messages already waiting.
   */
  const leave = useCallback(
    (current: WrittenState, fresh: string) => {
      const id = idOf(current, fresh);
      if (id !== null && current.messages.length > 0) writer.current?.flush(id, current.messages, current.earlierCount ?? 0);
    },
    [idOf],
  );

  /** Conversation `id`, no longer open, changed: its reply went on after the user left it. */
  const writeAway = useCallback((id: string, messages: readonly ConversationMessage[]) => {
    writer.current?.write(id, messages);
  }, []);

  /** `messages` were read from the store as conversation `id`, from position `offset` on: nothing of them needs writing. */
  const adopt = useCallback((id: string, messages: readonly ConversationMessage[], offset = 0) => {
    detached.current = 0;
    writer.current?.adopt(id, messages, offset);
  }, []);

  /** Earlier messages of conversation `id` were read from the store, from position `offset` on. */
  const adoptEarlier = useCallback((id: string, messages: readonly ConversationMessage[], offset: number) => {
    writer.current?.adoptEarlier(id, messages, offset);
  }, []);

  /**
   * Conversation `id` is to be deleted: nothing more is written to it, and if it is open its
   * messages stay on screen without an id. Resolves once a write already sent is answered.
   */
  const forget = useCallback(
    (id: string) => {
      update((current) => {
        if (current.conversationId !== id) return {};
        detached.current = current.messages.length;
        // What was never loaded goes with the store's copy: the messages on screen are all there is.
        return { conversationId: null, earlierCount: 0 };
      });
      return writer.current?.forget(id) ?? Promise.resolve();
    },
    [update],
  );

  /** The store cannot be written this run, and the user has been told why: no second message. */
  const alreadyTold = useCallback(() => {
    told.current = true;
  }, []);

  return { leave, adopt, adoptEarlier, forget, alreadyTold, writeAway };
}
