// The sheet Ctrl+/ opens: every shortcut that exists here, drawn from the shortcut table with the
// keys of this platform. A modal dialog like the page's others: it holds the keyboard, and
// Escape, its ✕ or the same shortcut again closes it.
import { Fragment, useRef } from 'react';
import { useTranslation } from 'react-i18next';
import { useDialogFocus } from '../dialogs/useDialogFocus';
import { KeyChord } from './KeyChord';
import { chordsOf, SHORTCUTS, type Platform, type ShortcutId } from './table';
import { SHEET_ID } from './useAppShortcuts';
import './shortcuts.css';

interface Props {
  platform: Platform;
  /** The shortcuts that have an action here; the others are not shown. */
  available: readonly ShortcutId[];
  onClose: () => void;
}

export function ShortcutSheet({ platform, available, onClose }: Props) {
  const { t } = useTranslation();
  const dialog = useRef<HTMLDivElement>(null);
  useDialogFocus(dialog, onClose);
  const shown = SHORTCUTS.filter((shortcut) => available.includes(shortcut.id));

  return (
    <div className="fixed inset-0 z-50 flex items-center justify-center bg-black/60 p-4">
      <div
        ref={dialog}
        id={SHEET_ID}
        role="dialog"
        aria-modal="true"
        tabIndex={-1}
        aria-labelledby="shortcut-sheet-title"
        className="w-full max-w-[32rem] animate-rise-in rounded-2xl border border-white/10 bg-[#1a1035] p-5 shadow-2xl focus:outline-none"
      >
        <div className="flex items-center justify-between gap-3">
          <h2 id="shortcut-sheet-title" className="text-lg font-bold text-white">
            {t('shortcuts.title')}
          </h2>
          <button
            type="button"
            aria-label={t('dialog.close')}
            title={t('dialog.close')}
            onClick={onClose}
            className="rounded-md px-2 py-1 text-slate-400 transition hover:bg-white/10 hover:text-white"
          >
            <span aria-hidden="true">✕</span>
          </button>
        </div>
        <ul className="mt-4 divide-y divide-white/5">
          {shown.map((shortcut) => (
            <li key={shortcut.id} data-shortcut={shortcut.id} className="shortcut-row">
              <span className="text-sm text-slate-200">{t(shortcut.description)}</span>
              <span className="shortcut-keys">
                {chordsOf(shortcut, platform).map((chord, index) => (
                  <Fragment key={`${chord.key}-${index}`}>
                    {index > 0 && <span className="text-xs text-slate-400">{t('shortcuts.or')}</span>}
                    <KeyChord chord={chord} platform={platform} />
                  </Fragment>
                ))}
              </span>
            </li>
          ))}
        </ul>
      </div>
    </div>
  );
}
