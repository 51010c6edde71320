// The stored conversations as a list that scrolls: only the entries in view and a margin of one
// view each way are drawn, with padding standing in for the rest, so ten thousand conversations
// scroll as lightly as ten. Nearing the end of what has been read asks for the next page.
import { useEffect, useMemo, useRef, useState } from 'react';
import { useTranslation } from 'react-i18next';
import { useScrollView } from '../chat/useScrollView';
import { visibleRange } from '../chat/windowing';
import { GROUP_TEXT } from './ageGroups';
import { ConversationRow, type RowMode } from './ConversationRow';
import type { ConversationSummary } from './historyCommands';
import { entryHeight, HEADER_HEIGHT, sidebarEntries } from './sidebarEntries';

/** The next page is asked for when fewer entries than this wait below the drawn ones. */
const NEAR_END = 20;

interface Props {
  rows: ConversationSummary[];
  now: number;
  onOpen: (id: string) => void;
  onRename: (id: string, title: string) => void;
  onDelete: (id: string) => void;
  onNearEnd: () => void;
}

export function ConversationList({ rows, now, onOpen, onRename, onDelete, onNearEnd }: Props) {
  const { t } = useTranslation();
  const scroller = useRef<HTMLDivElement>(null);
  const view = useScrollView(scroller, true);
  // Which row is being renamed or asked about, kept here so that it survives scrolling out of view.
  const [acting, setActing] = useState<{ id: string; mode: RowMode } | null>(null);
  const [refocus, setRefocus] = useState<string | null>(null);

  const entries = useMemo(() => sidebarEntries(rows, now), [rows, now]);
  const heights = useMemo(() => entries.map(entryHeight), [entries]);
  const range = visibleRange(heights, 0, view.top, view.height);

  useEffect(() => {
    if (entries.length - range.end < NEAR_END) onNearEnd();
  }, [range.end, entries.length, onNearEnd]);

  const modeOf = (id: string): RowMode => (acting?.id === id ? acting.mode : 'shown');
  const setMode = (id: string, mode: RowMode, refocus = false) => {
    setActing((current) => (mode !== 'shown' ? { id, mode } : current?.id === id ? null : current));
    setRefocus(mode === 'shown' && refocus ? id : null);
  };

  return (
    <div ref={scroller} data-testid="history-list" className="min-h-0 flex-1 overflow-y-auto overscroll-contain px-2 pb-2">
      <ul style={{ paddingTop: range.before, paddingBottom: range.after }}>
        {entries.slice(range.first, range.end).map((entry) =>
          entry.kind === 'header' ? (
            <li key={entry.key} className="flex items-end px-2 pb-1" style={{ height: HEADER_HEIGHT }}>
              <h3 className="text-[10px] font-bold uppercase tracking-wider text-muted-foreground">{t(...GROUP_TEXT[entry.group])}</h3>
            </li>
          ) : (
            <ConversationRow
              key={entry.key}
              summary={entry.summary}
              mode={modeOf(entry.summary.id)}
              takeFocus={refocus === entry.summary.id}
              onOpen={() => onOpen(entry.summary.id)}
              onMode={(mode, refocus) => setMode(entry.summary.id, mode, refocus)}
              onRename={(title) => {
                setMode(entry.summary.id, 'shown', true);
                onRename(entry.summary.id, title);
              }}
              onDelete={() => {
                setActing(null);
                onDelete(entry.summary.id);
              }}
            />
          ),
        )}
      </ul>
    </div>
  );
}
