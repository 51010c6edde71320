// The short word that the last code block was copied: a live region that is always there, so a
// screen reader hears each copy, drawn as a small note above the composer for a moment.
import { useTranslation } from 'react-i18next';
import './shortcuts.css';

export function CopyNotice({ shown, copies }: { shown: boolean; copies: number }) {
  const { t } = useTranslation();
  return (
    <div role="status" aria-live="polite" className="copy-notice-region">
      {shown && (
        <p key={copies} data-testid="copy-notice" className="copy-notice animate-rise-in">
          <span aria-hidden="true">✓ </span>
          <bdi>{t('shortcuts.codeCopied')}</bdi>
        </p>
      )}
    </div>
  );
}
