// The sidebar's list of stored conversations, newest first, read from the store a page at a time:
// the first page at once, each next one when the list nears its end, and everything read so far
// again whenever the history changes (a change moves its conversation to the top).
import { useCallback, useEffect, useRef, useState } from 'react';
import { failureText } from '../bridge';
import { listConversations, type ConversationSummary } from './historyCommands';
import type { HistoryChanges } from './historyChanges';

export const PAGE_SIZE = 50;
/** The most one call may ask for. */
const MOST_PER_CALL = 500;

export interface ConversationList {
  rows: ConversationSummary[];
  /** Every stored conversation; null until the first page arrives. */
  total: number | null;
  /** Conversations still to read after `rows`. */
  more: boolean;
  failure: string | null;
}

function withoutRepeats(rows: ConversationSummary[], added: ConversationSummary[]): ConversationSummary[] {
  const known = new Set(rows.map((row) => row.id));
  return [...rows, ...added.filter((row) => !known.has(row.id))];
}

export function useConversationList(changes: HistoryChanges) {
  const [list, setList] = useState<ConversationList>({ rows: [], total: null, more: false, failure: null });
  const latest = useRef(list);
  latest.current = list;
  // Each reading from the top starts a new generation; answers of an older one are dropped.
  const generation = useRef(0);
  const busy = useRef(false);

  const readFromTop = useCallback(async () => {
    generation.current += 1;
    const mine = generation.current;
    busy.current = true;
    const wanted = Math.max(PAGE_SIZE, latest.current.rows.length);
    try {
      let rows: ConversationSummary[] = [];
      for (;;) {
        const page = await listConversations({ offset: rows.length, limit: Math.min(MOST_PER_CALL, wanted - rows.length) });
        if (mine !== generation.current) return;
        rows = withoutRepeats(rows, page.conversations);
        const more = rows.length < page.matching && page.conversations.length > 0;
        if (!more || rows.length >= wanted) {
          setList({ rows, total: page.total, more, failure: null });
          return;
        }
      }
    } catch (reason) {
      if (mine === generation.current) setList((current) => ({ ...current, failure: failureText(reason) }));
    } finally {
      if (mine === generation.current) busy.current = false;
    }
  }, []);

  /** Reads the next page, unless one is on its way or there is none. */
  const readMore = useCallback(async () => {
    if (busy.current || !latest.current.more) return;
    busy.current = true;
    const mine = generation.current;
    try {
      const page = await listConversations({ offset: latest.current.rows.length, limit: PAGE_SIZE });
      if (mine !== generation.current) return;
      setList((current) => {
        const rows = withoutRepeats(current.rows, page.conversations);
        return { rows, total: page.total, more: rows.length < page.matching && page.conversations.length > 0, failure: null };
      });
    } catch (reason) {
      if (mine === generation.current) setList((current) => ({ ...current, failure: failureText(reason) }));
    } finally {
      if (mine === generation.current) busy.current = false;
    }
  }, []);

  useEffect(() => {
    void readFromTop();
    return changes.subscribe(() => void readFromTop());
  }, [changes, readFromTop]);

  return { ...list, readMore };
}
