// One stored conversation in the sidebar: its title and size, opened with a click, and beside it
// Rename (an inline field: Enter keeps the new title, Escape keeps the old) and Delete (asked
// inline first). Every state of the row has the same height, so the list around it never moves.
import { useEffect, useRef, type KeyboardEvent } from 'react';
import { useTranslation } from 'react-i18next';
import { totalsLine } from '../chat/usageTotals';
import { CodeIsolated } from '../directions/CodeIsolated';
import { isolateCodeWords } from '../directions/codeTokens';
import type { ConversationSummary } from './historyCommands';
import { ROW_HEIGHT } from './sidebarEntries';

export type RowMode = 'shown' | 'renaming' | 'confirmingDelete';

interface Props {
  summary: ConversationSummary;
  mode: RowMode;
  /** Focus the row's open button when it shows (after a rename or a deletion was called off). */
  takeFocus: boolean;
  onOpen: () => void;
  /** `refocus`: the row's open button takes the focus back (the user called it off from the keyboard or a button). */
  onMode: (mode: RowMode, refocus?: boolean) => void;
  onRename: (title: string) => void;
  onDelete: () => void;
}

const ACTION_CLASS =
  'grid h-8 w-8 place-items-center rounded-md text-muted-foreground transition hover:bg-background/60 hover:text-foreground focus-visible:outline-none focus-visible:ring-2 focus-visible:ring-ring';

function PencilIcon() {
  return (
    <svg aria-hidden="true" viewBox="0 0 20 20" className="h-4 w-4" fill="none" stroke="currentColor" strokeWidth="1.6" strokeLinecap="round" strokeLinejoin="round">
      <path d="M13.5 3.5l3 3L7 16l-3.5.5L4 13z" />
      <path d="M11.5 5.5l3 3" />
    </svg>
  );
}

function BinIcon() {
  return (
    <svg aria-hidden="true" viewBox="0 0 20 20" className="h-4 w-4" fill="none" stroke="currentColor" strokeWidth="1.6" strokeLinecap="round" strokeLinejoin="round">
      <path d="M3.5 5.5h13M8 5.5V4h4v1.5M5 5.5l.8 10.5h8.4L15 5.5" />
      <path d="M8.5 8.5v5M11.5 8.5v5" />
    </svg>
  );
}

/** Escape inside the row calls off what it asks, and leaves the sidebar open. */
function onEscape(event: KeyboardEvent, callOff: () => void) {
  if (event.key !== 'Escape') return;
  event.stopPropagation();
  callOff();
}

export function ConversationRow({ summary, mode, takeFocus, onOpen, onMode, onRename, onDelete }: Props) {
  const { t, i18n } = useTranslation();
  const openButton = useRef<HTMLButtonElement>(null);
  const field = useRef<HTMLInputElement>(null);
  const cancel = () => onMode('shown', true);

  useEffect(() => {
    if (mode === 'shown' && takeFocus) openButton.current?.focus();
    if (mode === 'renaming') field.current?.select();
  }, [mode, takeFocus]);

  if (mode === 'renaming') {
    return (
      <li className="flex items-center px-1" style={{ height: ROW_HEIGHT }}>
        <input
          ref={field}
          autoFocus
          defaultValue={summary.title}
          aria-label={t('history.renameField', { defaultValue: 'New title' })}
          title={t('history.renameHint', { defaultValue: 'Enter saves, Escape cancels' })}
          dir="auto"
          className="field py-1.5"
          onKeyDown={(event) => {
            onEscape(event, cancel);
            if (event.key !== 'Enter') return;
            event.preventDefault();
            const title = event.currentTarget.value.trim();
            if (title === '' || title === summary.title) cancel();
            else onRename(title);
          }}
          onBlur={() => onMode('shown', false)}
        />
      </li>
    );
  }

  if (mode === 'confirmingDelete') {
    return (
      <li
        className="flex items-center gap-2 rounded-lg border border-destructive/50 bg-destructive/10 px-3"
        style={{ height: ROW_HEIGHT }}
        onKeyDown={(event) => onEscape(event, cancel)}
      >
        <span className="min-w-0 flex-1 truncate text-sm font-semibold text-foreground">
          <bdi>{t('history.deleteConfirm', { defaultValue: 'Delete this chat?' })}</bdi>
        </span>
        <button
          type="button"
          onClick={onDelete}
          className="rounded-md bg-destructive px-2.5 py-1 text-xs font-bold text-destructive-foreground transition hover:brightness-110 focus-visible:outline-none focus-visible:ring-2 focus-visible:ring-ring"
        >
          {t('history.delete', { defaultValue: 'Delete' })}
        </button>
        <button
          type="button"
          autoFocus
          onClick={cancel}
          className="rounded-md px-2.5 py-1 text-xs font-semibold text-muted-foreground transition hover:bg-muted hover:text-foreground focus-visible:outline-none focus-visible:ring-2 focus-visible:ring-ring"
        >
          {t('history.cancel', { defaultValue: 'Cancel' })}
        </button>
      </li>
    );
  }

  // The row's tooltip: the model it talked to and what it used, when the store knows.
  const usage = [summary.model, totalsLine(t, summary.totals, i18n.language)].filter((part) => part).join(' · ');
  const rename = t('history.rename', { defaultValue: 'Rename' });
  const remove = t('history.delete', { defaultValue: 'Delete' });
  return (
    <li className="group relative flex items-center rounded-lg transition hover:bg-muted focus-within:bg-muted" style={{ height: ROW_HEIGHT }}>
      <button
        ref={openButton}
        type="button"
        onClick={onOpen}
        title={usage === '' ? undefined : isolateCodeWords(usage)}
        className="flex h-full min-w-0 flex-1 items-center gap-2 rounded-lg px-2 text-start focus-visible:outline-none focus-visible:ring-2 focus-visible:ring-inset focus-visible:ring-ring"
      >
        <span aria-hidden="true">💬</span>
        <span className="min-w-0 flex-1">
          {/* Its own direction, so a title in another script is cut at its own end; aligned with the list. */}
          <bdi className="block truncate text-sm text-foreground [text-align:match-parent]">
            <CodeIsolated text={summary.title} />
          </bdi>
          <span className="block text-[11px] text-muted-foreground">
            <bdi>{t('history.msgs', { defaultValue: '{{count}} msgs', count: summary.message_count })}</bdi>
          </span>
        </span>
      </button>
      {/* Over the end of the title while the row is pointed at or focused, so the title has the whole row otherwise. */}
      <span className="absolute inset-y-0 end-0 hidden items-center gap-0.5 rounded-e-lg bg-gradient-to-l from-muted from-70% to-transparent pe-1 ps-6 group-hover:flex group-focus-within:flex rtl:bg-gradient-to-r">
        <button type="button" aria-label={rename} title={rename} className={ACTION_CLASS} onClick={() => onMode('renaming')}>
          <PencilIcon />
        </button>
        <button type="button" aria-label={remove} title={remove} className={`${ACTION_CLASS} hover:text-red-400`} onClick={() => onMode('confirmingDelete')}>
          <BinIcon />
        </button>
      </span>
    </li>
  );
}
