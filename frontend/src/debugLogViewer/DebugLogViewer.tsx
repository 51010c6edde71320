// The debug log over the whole window: newest last, each entry with a coloured type badge, its
// local time, its message and any data as indented JSON. Texts have no dictionary entries and
// read in English in every language, so the entries run left to right like a console; a message
// of right-to-left text still takes its own direction.
import { useEffect, useRef } from 'react';
import { useDialogFocus } from '../dialogs/useDialogFocus';
import { useTranslation } from 'react-i18next';
import type { DebugEntry } from '../debugLog';
import { badgeColour, filterEntries, LOG_FILTERS, type LogFilter } from './logFilter';

interface Props {
  entries: readonly DebugEntry[];
  filter: LogFilter;
  onFilter: (filter: LogFilter) => void;
  onClose: () => void;
}

/** Data as the viewer prints it; a value JSON cannot write (a cycle) is shown as text. */
function printed(data: unknown): string {
  try {
    return JSON.stringify(data, null, 2) ?? String(data);
  } catch {
    return String(data);
  }
}

function EntryRow({ entry }: { entry: DebugEntry }) {
  return (
    <li data-testid="debug-entry" className="rounded-lg border border-white/10 bg-card/90 p-2.5 shadow-lg shadow-black/30">
      <div className="flex items-center gap-2">
        <span
          className="rounded px-1.5 py-0.5 text-[10px] font-bold tracking-wider text-slate-950"
          style={{ backgroundColor: badgeColour(entry.type) }}
        >
          {entry.type.toUpperCase()}
        </span>
        <time dateTime={new Date(entry.timestamp).toISOString()} className="text-[11px] text-slate-400">
          {new Date(entry.timestamp).toLocaleTimeString()}
        </time>
      </div>
      <p dir="auto" className="mt-1.5 whitespace-pre-wrap break-words text-xs text-slate-100">{entry.message}</p>
      {entry.data !== undefined && (
        <pre data-testid="debug-data" className="mt-1.5 max-h-40 overflow-auto rounded-md bg-black/40 p-2 text-[11px] text-slate-300">
          {printed(entry.data)}
        </pre>
      )}
    </li>
  );
}

export function DebugLogViewer({ entries, filter, onFilter, onClose }: Props) {
  const { t } = useTranslation();
  const shown = filterEntries(entries, filter);
  const end = useRef<HTMLDivElement>(null);
  const dialog = useRef<HTMLDivElement>(null);
  useDialogFocus(dialog, onClose);

  // A new entry (or the first look) brings the newest into view.
  useEffect(() => {
    end.current?.scrollIntoView?.({ behavior: 'smooth', block: 'end' });
  }, [entries.length]);

  return (
    <div
      ref={dialog}
      role="dialog"
      aria-modal="true"
      aria-labelledby="debug-title"
      tabIndex={-1}
      className="fixed inset-0 z-50 flex flex-col bg-black/85 focus:outline-none"
    >
      <div className="flex shrink-0 items-center gap-3 border-b border-white/10 px-5 py-3">
        <h2 id="debug-title" className="flex-1 text-base font-bold text-white">
          {t('debug.title', { defaultValue: 'Debug Logs' })}
        </h2>
        <select
          aria-label={t('debug.filterLabel', { defaultValue: 'Filter' })}
          value={filter}
          onChange={(event) => onFilter(event.target.value as LogFilter)}
          className="rounded-lg border border-border bg-input px-2 py-1.5 text-xs text-foreground focus:outline-none focus:ring-2 focus:ring-ring/50"
        >
          {LOG_FILTERS.map(({ value, key, label }) => (
            <option key={value} value={value}>
              {t(key, { defaultValue: label })}
            </option>
          ))}
        </select>
        <button
          type="button"
          aria-label={t('debug.close', { defaultValue: 'Close' })}
          title={t('debug.close', { defaultValue: 'Close' })}
          onClick={onClose}
          className="rounded-md px-2 py-1 text-slate-400 transition hover:bg-white/10 hover:text-white"
        >
          <span aria-hidden="true">✕</span>
        </button>
      </div>
      <div data-testid="debug-body" className="min-h-0 flex-1 overflow-y-auto px-5 py-4 font-mono">
        {shown.length === 0 ? (
          <p className="text-center text-sm text-slate-400">{t('debug.empty', { defaultValue: 'No logs yet' })}</p>
        ) : (
          <ol dir="ltr" className="mx-auto max-w-4xl space-y-2">
            {shown.map((entry, index) => (
              <EntryRow key={`${entry.timestamp}-${index}`} entry={entry} />
            ))}
          </ol>
        )}
        <div ref={end} />
      </div>
    </div>
  );
}
