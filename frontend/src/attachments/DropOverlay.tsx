// What the window shows while files are dragged over it: that letting go attaches them.
import { createPortal } from 'react-dom';
import { useTranslation } from 'react-i18next';
import './attachments.css';

export function DropOverlay({ shown }: { shown: boolean }) {
  const { t } = useTranslation();
  if (!shown) return null;
  return createPortal(
    <div data-testid="drop-overlay" className="drop-overlay" aria-hidden="true">
      <div className="drop-overlay-card">
        <svg viewBox="0 0 24 24" className="h-8 w-8" fill="none" stroke="currentColor" strokeWidth="2" strokeLinecap="round" strokeLinejoin="round">
          <path d="M12 3v12m0 0-4-4m4 4 4-4M4 17v2a2 2 0 0 0 2 2h12a2 2 0 0 0 2-2v-2" />
        </svg>
        <p>{t('attachments.dropHint')}</p>
      </div>
    </div>,
    document.body,
  );
}
