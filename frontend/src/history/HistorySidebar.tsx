// The stored conversations beside the chat, read from the core's history: grouped by age, read a
// page at a time as the list scrolls, searched in titles and message text as the user types,
// renamed and deleted in place, one click to reopen. It sits at the edge where lines start (the
// left, or the right in a right-to-left language) and closes with its arrow, Escape or a click
// anywhere outside it.
import { useEffect, useMemo, useRef, useState } from 'react';
import { useTranslation } from 'react-i18next';
import { failureText } from '../bridge';
import { preloadRenderer } from '../render/rendererChunk';
import { backArrow } from '../directions/arrows';
import { ConversationList } from './ConversationList';
import { renameConversation } from './historyCommands';
import type { HistoryChanges } from './historyChanges';
import { SearchHits } from './SearchHits';
import { useConversationList } from './useConversationList';
import { useHistorySearch } from './useHistorySearch';

/** The search field, which Ctrl+K and Ctrl+P focus while the sidebar is open. */
export const HISTORY_SEARCH_ID = 'history-search';

interface Props {
  changes: HistoryChanges;
  /** The time the age groups count from; now, by default. */
  now?: number;
  /** Opens a stored conversation, at message `position` when a search hit names one. */
  onOpen: (id: string, position: number | null) => void;
  onDelete: (id: string) => Promise<void>;
  onNewChat: () => void;
  onClose: () => void;
}

export function HistorySidebar({ changes, now, onOpen, onDelete, onNewChat, onClose }: Props) {
  const { t, i18n } = useTranslation();
  const [query, setQuery] = useState('');
  const [actionFailure, setActionFailure] = useState<string | null>(null);
  const list = useConversationList(changes);
  const search = useHistorySearch(query, changes);
  // The groups count from when the list was read, so they do not shift while it is shown.
  const countFrom = useMemo(() => now ?? Date.now(), [now, list.rows]);
  // The close arrow points to the edge the sidebar goes back to.
  const closeArrow = backArrow(i18n.dir());

  // The keyboard starts in the search field, and goes back to what opened the sidebar when it
  // closes, unless something else has taken the focus meanwhile (an opened conversation).
  const searchField = useRef<HTMLInputElement>(null);
  const [opener] = useState(() => document.activeElement as HTMLElement | null);
  useEffect(() => {
    // A conversation opened from here is drawn with the markdown renderer.
    preloadRenderer();
    searchField.current?.focus();
    return () => {
      const active = document.activeElement;
      if (opener?.isConnected && (active === null || active === document.body)) opener.focus();
    };
  }, [opener]);

  useEffect(() => {
    const onKeyDown = (event: KeyboardEvent) => {
      if (event.key === 'Escape') onClose();
    };
    window.addEventListener('keydown', onKeyDown);
    return () => window.removeEventListener('keydown', onKeyDown);
  }, [onClose]);

  const rename = (id: string, title: string) => {
    setActionFailure(null);
    renameConversation(id, title).then(
      () => changes.notify(),
      (reason) => setActionFailure(t('history.renameFailed', { error: failureText(reason), defaultValue: 'The chat could not be renamed: {{error}}' })),
    );
  };
  const remove = (id: string) => {
    setActionFailure(null);
    onDelete(id).catch((reason) =>
      setActionFailure(t('history.deleteFailed', { error: failureText(reason), defaultValue: 'The chat could not be deleted: {{error}}' })),
    );
  };

  const searching = query.trim() !== '';
  let notice: string | null = null;
  if (searching) {
    if (search.failure !== null) notice = t('history.searchFailed', { error: search.failure, defaultValue: 'The search did not work: {{error}}' });
    else if (search.hits === null) notice = t('history.searching', { defaultValue: 'Searching…' });
    else if (search.hits.length === 0) notice = t('history.noMatch', { defaultValue: 'No chats match “{{query}}”.', query: search.query });
  } else if (list.failure !== null) {
    notice = t('history.readFailed', { error: list.failure, defaultValue: 'The chat history could not be read: {{error}}' });
  } else if (list.total === 0) {
    notice = t('history.empty', { defaultValue: 'No saved chats yet. New Chat keeps the open conversation here.' });
  }

  return (
    <>
      <div data-testid="history-backdrop" aria-hidden="true" onClick={onClose} className="fixed inset-0 z-30 bg-black/30" />
      <aside
        data-testid="history-sidebar"
        aria-label={t('history.title')}
        className="fixed inset-y-0 start-0 z-40 flex w-80 flex-col border-e border-border bg-card shadow-2xl"
      >
        <div className="flex items-center justify-between px-4 pb-2 pt-4">
          <h2 className="text-base font-extrabold text-foreground">{t('history.title')}</h2>
          <button type="button" aria-label={closeArrow} onClick={onClose} className="header-button px-2">
            {closeArrow}
          </button>
        </div>
        <div className="space-y-2 px-4 pb-3">
          <button
            type="button"
            onClick={onNewChat}
            className="w-full rounded-lg bg-primary py-2 text-sm font-bold text-primary-foreground transition hover:brightness-110 focus-visible:outline-none focus-visible:ring-2 focus-visible:ring-ring"
          >
            {t('history.newChat', '+ New Chat')}
          </button>
          <input
            ref={searchField}
            id={HISTORY_SEARCH_ID}
            type="search"
            value={query}
            onChange={(event) => setQuery(event.target.value)}
            placeholder={t('history.search', 'Search…')}
            aria-label={t('history.search', 'Search…')}
            dir="auto"
            className="field py-1.5"
          />
        </div>
        {actionFailure !== null && (
          <p role="alert" className="mx-4 mb-2 rounded-md border border-destructive/40 bg-destructive/10 px-3 py-2 text-xs text-red-300">
            <bdi>{actionFailure}</bdi>
          </p>
        )}
        {notice !== null && (
          <p data-testid="history-empty" className="px-7 py-6 text-center text-sm text-muted-foreground">
            <bdi>{notice}</bdi>
          </p>
        )}
        {searching
          ? search.hits !== null && search.hits.length > 0 && <SearchHits hits={search.hits} onOpen={onOpen} />
          : list.rows.length > 0 && (
              <ConversationList
                rows={list.rows}
                now={countFrom}
                onOpen={(id) => onOpen(id, null)}
                onRename={rename}
                onDelete={remove}
                onNearEnd={list.readMore}
              />
            )}
        <div className="mt-auto" />
        <p className="border-t border-border px-4 py-2.5 text-xs text-muted-foreground">
          <bdi>{list.total === null ? '\u00a0' : t('history.chatsSaved', { defaultValue: '{{count}} chats saved', count: list.total })}</bdi>
        </p>
      </aside>
    </>
  );
}
