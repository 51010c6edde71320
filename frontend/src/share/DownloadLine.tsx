// The line under a download button once the core has told how the download ended: the name the
// file was saved under in the downloads folder, or why it could not be written.
import { useTranslation } from 'react-i18next';
import type { DownloadOutcome } from '../commands';

/** How a download ended: the name it was saved under, or why it was not written. */
export function DownloadLine({ outcome }: { outcome: DownloadOutcome }) {
  const { t } = useTranslation();
  const file = outcome.fileName;
  if (outcome.error) {
    return (
      <p role="status" data-testid="download-outcome" data-failed="true" className="mt-3 text-xs text-amber-300">
        ✗ {t('share.saveFailed', { file, error: outcome.error, defaultValue: 'Could not save {{file}}: {{error}}' })}
      </p>
    );
  }
  return (
    <p role="status" data-testid="download-outcome" data-failed="false" className="mt-3 text-xs text-emerald-300">
      ✓ {t('share.savedAs', { file, defaultValue: 'Saved in Downloads as {{file}}' })}
    </p>
  );
}
