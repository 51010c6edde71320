// Reading a long conversation's earlier messages into the page: a page at a time as the list nears
// its loaded start, or down to a position (the view jumped past them, a search hit far back, the
// whole conversation for sharing). One read at a time, each after the one before; an answer is
// taken only while the conversation and its loaded start are still those it was asked for, so a
// late answer, or one for a conversation left since, changes nothing. After a failed read the
// list's requests wait a moment, so a store that cannot answer is not asked every frame.
import { useCallback, useRef } from 'react';
import type { ConversationMessage, UpdateState } from '../domain';
import { messagesBetween, PAGE_MESSAGES } from './earlierMessages';

/** After a failed read, the list's next request waits this long. */
export const PAGE_RETRY_MS = 2000;

/** The part of the main view the loading reads and changes. */
export interface PagedState {
  messages: ConversationMessage[];
  conversationId: string | null;
  /** How many stored messages come before `messages[0]`, not loaded yet. */
  earlierCount?: number;
}

interface Options {
  state: { readonly current: PagedState };
  update: UpdateState<PagedState>;
  /** Messages read from the store as conversation `id`, from position `offset` on. */
  adopt: (id: string, messages: readonly ConversationMessage[], offset: number) => void;
  now?: () => number;
}

interface Reading {
  id: string;
  to: number;
  done: Promise<void>;
}

export function useEarlierMessages({ state, update, adopt, now = Date.now }: Options) {
  const reading = useRef<Reading | null>(null);
  const failedAt = useRef(-Infinity);
  // Where the loaded part starts after the last page taken, before the state drawn shows it.
  const taken = useRef<{ id: string; from: number } | null>(null);

  /** Where the loaded part of conversation `id` starts now. */
  const loadedFrom = useCallback(
    (id: string) => {
      const shown = state.current.earlierCount ?? 0;
      return taken.current?.id === id ? Math.min(shown, taken.current.from) : shown;
    },
    [state],
  );

  /** Reads until the loaded part starts at `to` or before, while conversation `id` stays open. */
  const readDown = useCallback(
    async (id: string, to: number) => {
      for (;;) {
        const before = loadedFrom(id);
        if (state.current.conversationId !== id || before <= to) return;
        const page = await messagesBetween(id, to, before);
        let took = false;
        update((newest) => {
          if (newest.conversationId !== id || (newest.earlierCount ?? 0) !== before) return {};
          took = true;
          adopt(id, page.messages, page.start);
          return { messages: [...page.messages, ...newest.messages], earlierCount: page.start };
        });
        if (took) taken.current = { id, from: page.start };
        // The store had fewer than the page expected (it changed under it): stop rather than ask again.
        if (!took || page.messages.length === 0) return;
      }
    },
    [state, update, adopt, loadedFrom],
  );

  /**
   * Loads earlier messages of the open conversation: down to position `to`, or a page when none
   * is given. Resolves once they are in (or cannot be).
   */
  const loadEarlier = useCallback(
    (to?: number): Promise<void> => {
      const id = state.current.conversationId;
      if (id === null) return Promise.resolve();
      const before = loadedFrom(id);
      if (before === 0) return Promise.resolve();
      const running = reading.current;
      // At least a page, so that a view just past the loaded start does not read a few at a time.
      const target = Math.max(0, Math.min(to ?? Infinity, before - PAGE_MESSAGES));
      if (running !== null && running.id === id && (to === undefined || running.to <= target)) return running.done;
      if (to === undefined && now() - failedAt.current < PAGE_RETRY_MS) return Promise.resolve();
      const after = running?.done ?? Promise.resolve();
      const entry: Reading = {
        id,
        to: target,
        done: after
          .then(() => readDown(id, target))
          .catch((reason: unknown) => {
            failedAt.current = now();
            console.warn('Earlier messages could not be read:', reason);
          })
          .finally(() => {
            if (reading.current === entry) reading.current = null;
          }),
      };
      reading.current = entry;
      return entry.done;
    },
    [state, readDown, loadedFrom, now],
  );

  return loadEarlier;
}
