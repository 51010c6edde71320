// The share dialog over the main view: copy the open conversation as text or markdown, or save
// it as a JSON or markdown file. It stays open after each action, and only its ✕ or Escape closes it, so a
// stray click beside it never loses the "copied" mark, which the pressed copy button carries.
import { useRef } from 'react';
import { useTranslation } from 'react-i18next';
import { useDialogFocus } from '../dialogs/useDialogFocus';
import { totalsLine } from '../chat/usageTotals';
import type { ConversationMessage, UsageTotals } from '../domain';
import { DownloadLine } from './DownloadLine';
import { useShare, type CopyForm, type ShareActions } from './useShare';

interface Props {
  messages: readonly ConversationMessage[];
  onClose: () => void;
  /** The conversation's tokens and cost, when known. */
  totals?: UsageTotals;
}

const ACTION_SHAPE =
  'w-full rounded-xl bg-white/[0.08] px-4 py-3 text-start text-sm font-semibold transition hover:bg-white/[0.14] focus-visible:outline-none focus-visible:ring-2 focus-visible:ring-ring';
const ACTION_CLASS = `${ACTION_SHAPE} text-slate-100`;
/** The words' colour of a copy button: how its copy went, or none yet. */
const MARK_COLOUR = { copied: 'text-emerald-300', failed: 'text-amber-300', none: 'text-slate-100' } as const;

export function ShareDialog({ messages, onClose, totals }: Props) {
  const { t, i18n } = useTranslation();
  const usage = totalsLine(t, totals, i18n.language);
  const share = useShare(messages);
  const dialog = useRef<HTMLDivElement>(null);
  useDialogFocus(dialog, onClose);

  return (
    <div data-testid="share-backdrop" className="fixed inset-0 z-50 flex items-center justify-center bg-black/60 p-4">
      <div
        ref={dialog}
        role="dialog"
        aria-modal="true"
        tabIndex={-1}
        aria-labelledby="share-title"
        className="w-full max-w-[28rem] animate-rise-in rounded-2xl border border-white/10 bg-[#1a1035] p-5 shadow-2xl"
      >
        <div className="flex items-center justify-between gap-3">
          <h2 id="share-title" className="text-lg font-bold text-white">
            {t('share.title', { defaultValue: 'Share Conversation' })}
          </h2>
          <button type="button" aria-label={t('dialog.close', 'Close')} title={t('dialog.close', 'Close')} onClick={onClose} className="rounded-md px-2 py-1 text-slate-400 transition hover:bg-white/10 hover:text-white">
            ✕
          </button>
        </div>
        <p data-testid="share-count" className="mt-1 text-sm text-slate-400">
          <bdi>
            {t('share.messageCount', { defaultValue: '{{count}} messages', count: messages.length })}
          </bdi>
        </p>
        {usage !== null && (
          <p data-testid="share-totals" className="text-xs text-slate-400">
            <bdi>{t('share.totals', { totals: usage })}</bdi>
          </p>
        )}
        <div className="mt-4 space-y-2">
          <CopyButton form="text" icon="📋" label={t('share.copyText', { defaultValue: 'Copy as Text' })} share={share} />
          <CopyButton form="markdown" icon="📝" label={t('share.copyMarkdown', { defaultValue: 'Copy as Markdown' })} share={share} />
          <button type="button" className={ACTION_CLASS} onClick={share.downloadJson}>
            <Label icon="📦" text={t('share.downloadJSON', { defaultValue: 'Download JSON' })} />
          </button>
          <button type="button" className={ACTION_CLASS} onClick={share.downloadMarkdown}>
            <Label icon="📄" text={t('share.downloadMD', { defaultValue: 'Download Markdown' })} />
          </button>
        </div>
        {share.download && <DownloadLine outcome={share.download} />}
      </div>
    </div>
  );
}


/**
 * A button's sign and words: the words are an island of their own direction, so a language read
 * from right to left keeps its closing punctuation at its end, with the sign before it.
 */
function Label({ icon, text }: { icon: string; text: string }) {
  return (
    <>
      <span className="inline-block">{icon}</span> <bdi>{text}</bdi>
    </>
  );
}

/** One copy button: its own words, or for two seconds after it was pressed how its copy went. */
function CopyButton({ form, icon, label, share }: { form: CopyForm; icon: string; label: string; share: ShareActions }) {
  const { t } = useTranslation();
  const outcome = share.mark?.form === form ? share.mark.outcome : null;
  return (
    <button
      type="button"
      data-copy-form={form}
      data-copied={outcome ?? undefined}
      className={`${ACTION_SHAPE} ${MARK_COLOUR[outcome ?? 'none']}`}
      onClick={() => void (form === 'text' ? share.copyText() : share.copyMarkdown())}
    >
      {outcome === 'copied' ? (
        <Label icon="✓" text={t('share.copied', { defaultValue: 'Copied!' })} />
      ) : outcome === 'failed' ? (
        <Label icon="✗" text={t('share.copyFailed', { defaultValue: 'Could not copy' })} />
      ) : (
        <Label icon={icon} text={label} />
      )}
    </button>
  );
}
