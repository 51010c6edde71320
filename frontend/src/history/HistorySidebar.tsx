// The saved conversations beside the chat: grouped by age, filtered by title, one click to reopen.
// It sits at the edge where lines start (the left, or the right in a right-to-left language) and
// closes with its arrow, Escape or a click anywhere outside it.
import { useEffect, useState } from 'react';
import { useTranslation } from 'react-i18next';
import { backArrow } from '../directions/arrows';
import type { ChatThread } from '../domain';
import { filterThreads, groupThreads, type AgeGroup } from './threads';

const GROUP_TEXT: Record<AgeGroup, [string, string]> = {
  today: ['history.today', 'Today'],
  yesterday: ['history.yesterday', 'Yesterday'],
  thisWeek: ['history.thisWeek', 'This Week'],
  older: ['history.older', 'Older'],
};

interface Props {
  threads: ChatThread[];
  now?: number;
  onOpen: (thread: ChatThread) => void;
  onNewChat: () => void;
  onClose: () => void;
}

export function HistorySidebar({ threads, now = Date.now(), onOpen, onNewChat, onClose }: Props) {
  const { t, i18n } = useTranslation();
  const [query, setQuery] = useState('');
  const groups = groupThreads(filterThreads(threads, query), now);
  // The close arrow points to the edge the sidebar goes back to.
  const closeArrow = backArrow(i18n.dir());

  useEffect(() => {
    const onKeyDown = (event: KeyboardEvent) => {
      if (event.key === 'Escape') onClose();
    };
    window.addEventListener('keydown', onKeyDown);
    return () => window.removeEventListener('keydown', onKeyDown);
  }, [onClose]);

  let emptyText: string | null = null;
  if (groups.length === 0) {
    emptyText = query.trim() === ''
      ? t('history.empty', { defaultValue: 'No saved chats yet. New Chat keeps the open conversation here.' })
      : t('history.noMatch', { defaultValue: 'No chats match “{{query}}”.', query: query.trim() });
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
            type="search"
            value={query}
            onChange={(event) => setQuery(event.target.value)}
            placeholder={t('history.search', 'Search…')}
            aria-label={t('history.search', 'Search…')}
            dir="auto"
            className="field py-1.5"
          />
        </div>
        <nav className="min-h-0 flex-1 overflow-y-auto px-2 pb-2">
          {emptyText !== null && (
            <p data-testid="history-empty" className="px-3 py-6 text-center text-sm text-muted-foreground">
              <bdi>{emptyText}</bdi>
            </p>
          )}
          {groups.map(({ group, threads: members }) => (
            <section key={group} className="mb-2">
              <h3 className="px-2 pb-1 pt-2 text-[10px] font-bold uppercase tracking-wider text-muted-foreground">
                {t(...GROUP_TEXT[group])}
              </h3>
              <ul>
                {members.map((thread) => (
                  <li key={thread.id}>
                    <button
                      type="button"
                      onClick={() => onOpen(thread)}
                      className="flex w-full items-start gap-2 rounded-lg px-2 py-2 text-start transition hover:bg-muted"
                    >
                      <span aria-hidden="true">💬</span>
                      <span className="min-w-0 flex-1">
                        {/* Its own direction, so a title in another script is cut at its own end; aligned with the list. */}
                        <bdi className="block truncate text-sm text-foreground [text-align:match-parent]">{thread.title}</bdi>
                        <span className="block text-[11px] text-muted-foreground">
                          <bdi>{t('history.msgs', { defaultValue: '{{count}} msgs', count: thread.messages.length })}</bdi>
                        </span>
                      </span>
                    </button>
                  </li>
                ))}
              </ul>
            </section>
          ))}
        </nav>
        <p className="border-t border-border px-4 py-2.5 text-xs text-muted-foreground">
          <bdi>{t('history.chatsSaved', { defaultValue: '{{count}} chats saved', count: threads.length })}</bdi>
        </p>
      </aside>
    </>
  );
}
