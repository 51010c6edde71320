// The saved conversations beside the chat: grouped by age, filtered by title, one click to reopen.
import { useState } from 'react';
import { useTranslation } from 'react-i18next';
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
  onClose: () => void;
}

export function HistorySidebar({ threads, now = Date.now(), onOpen, onClose }: Props) {
  const { t } = useTranslation();
  const [query, setQuery] = useState('');
  const groups = groupThreads(filterThreads(threads, query), now);

  return (
    <aside
      data-testid="history-sidebar"
      aria-label={t('history.title')}
      className="fixed inset-y-0 start-0 z-40 flex w-80 flex-col border-e border-border bg-card shadow-2xl"
    >
      <div className="flex items-center justify-between px-4 pb-2 pt-4">
        <h2 className="text-base font-extrabold text-foreground">{t('history.title')}</h2>
        <button type="button" aria-label="←" onClick={onClose} className="header-button px-2">
          ←
        </button>
      </div>
      <div className="space-y-2 px-4 pb-3">
        {/* Drawn for familiarity; the header's New Chat is the working one. */}
        <button type="button" className="w-full rounded-lg bg-primary py-2 text-sm font-bold text-primary-foreground transition hover:brightness-110">
          {t('history.newChat', '+ New Chat')}
        </button>
        <input
          type="search"
          value={query}
          onChange={(event) => setQuery(event.target.value)}
          placeholder={t('history.search', 'Search…')}
          className="field py-1.5"
        />
      </div>
      <nav className="min-h-0 flex-1 overflow-y-auto px-2 pb-2">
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
                      <span className="block truncate text-sm text-foreground">{thread.title}</span>
                      <span className="block text-[11px] text-muted-foreground">
                        {t('history.msgs', { defaultValue: '{{count}} msgs', count: thread.messages.length })}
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
        {t('history.chatsSaved', { defaultValue: '{{count}} chats saved', count: threads.length })}
      </p>
    </aside>
  );
}
