// The sidebar's search over titles and message text, asked of the store as the user types: a
// short pause after the last key, and again whenever the history changes. An answer to an older
// query is dropped.
import { useEffect, useState } from 'react';
import { failureText } from '../bridge';
import { searchHistory, type SearchHit } from './historyCommands';
import type { HistoryChanges } from './historyChanges';

export const SEARCH_DELAY_MS = 200;

export interface SearchResult {
  /** The query these hits answer. */
  query: string;
  /** Null until the first answer for a query arrives. */
  hits: SearchHit[] | null;
  failure: string | null;
}

const NONE: SearchResult = { query: '', hits: null, failure: null };

export function useHistorySearch(typed: string, changes: HistoryChanges): SearchResult {
  const [result, setResult] = useState<SearchResult>(NONE);
  const query = typed.trim();

  useEffect(() => {
    if (query === '') {
      setResult(NONE);
      return;
    }
    let active = true;
    const ask = () =>
      searchHistory(query).then(
        (hits) => active && setResult({ query, hits, failure: null }),
        (reason) => active && setResult({ query, hits: [], failure: failureText(reason) }),
      );
    const timer = setTimeout(ask, SEARCH_DELAY_MS);
    const unsubscribe = changes.subscribe(() => void ask());
    return () => {
      active = false;
      clearTimeout(timer);
      unsubscribe();
    };
  }, [query, changes]);

  // While the next answer is on its way, the last one stays.
  return result;
}
