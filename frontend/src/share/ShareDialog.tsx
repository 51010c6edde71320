// The share dialog over the main view: copy the open conversation as text or markdown, or save
// it as a JSON or markdown file. It stays open after each action, and only its ✕ closes it, so a
// stray click beside it never loses the "copied" mark.
import { useTranslation } from 'react-i18next';
import { totalsLine } from '../chat/usageTotals';
import type { ConversationMessage, UsageTotals } from '../domain';
import { DownloadLine } from './DownloadLine';
import { useShare } from './useShare';

interface Props {
  messages: readonly ConversationMessage[];
  onClose: () => void;
  /** The conversation's tokens and cost, when known. */
  totals?: UsageTotals;
}

const ACTION_CLASS =
  'w-full rounded-xl bg-white/[0.08] px-4 py-3 text-start text-sm font-semibold text-slate-100 transition hover:bg-white/[0.14] focus-visible:outline-none focus-visible:ring-2 focus-visible:ring-ring';

export function ShareDialog({ messages, onClose, totals }: Props) {
  const { t, i18n } = useTranslation();
  const usage = totalsLine(t, totals, i18n.language);
  const share = useShare(messages);

  return (
    <div data-testid="share-backdrop" className="fixed inset-0 z-50 flex items-center justify-center bg-black/60 p-4">
      <div
        role="dialog"
        aria-modal="true"
        aria-labelledby="share-title"
        className="w-full max-w-[28rem] animate-rise-in rounded-2xl border border-white/10 bg-[#1a1035] p-5 shadow-2xl"
      >
        <div className="flex items-center justify-between gap-3">
          <h2 id="share-title" className="text-lg font-bold text-white">
            {t('share.title', { defaultValue: 'Share Conversation' })}
          </h2>
          <button type="button" aria-label="✕" onClick={onClose} className="rounded-md px-2 py-1 text-slate-400 transition hover:bg-white/10 hover:text-white">
            ✕
          </button>
        </div>
        <p data-testid="share-count" className="mt-1 text-sm text-slate-400">
          <bdi>
            {messages.length} {t('share.messages', { defaultValue: 'messages' })}
          </bdi>
        </p>
        {usage !== null && (
          <p data-testid="share-totals" className="text-xs text-slate-400">
            <bdi>{t('share.totals', { totals: usage })}</bdi>
          </p>
        )}
        <div className="mt-4 space-y-2">
          <button type="button" className={ACTION_CLASS} onClick={() => void share.copyText()}>
            {share.copied
              ? '✓ Copied!'
              : share.copyFailed
                ? `✗ ${t('share.copyFailed', { defaultValue: 'Could not copy' })}`
                : `📋 ${t('share.copyText', { defaultValue: 'Copy as Text' })}`}
          </button>
          <button type="button" className={ACTION_CLASS} onClick={() => void share.copyMarkdown()}>
            📝 {t('share.copyMarkdown', { defaultValue: 'Copy as Markdown' })}
          </button>
          <button type="button" className={ACTION_CLASS} onClick={share.downloadJson}>
            📦 {t('share.downloadJSON', { defaultValue: 'Download JSON' })}
          </button>
          <button type="button" className={ACTION_CLASS} onClick={share.downloadMarkdown}>
            📄 {t('share.downloadMD', { defaultValue: 'Download Markdown' })}
          </button>
        </div>
        {share.download && <DownloadLine outcome={share.download} />}
      </div>
    </div>
  );
}

