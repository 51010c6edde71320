// The line under a download button once the core has told how the download ended: the name the
// file was saved under in the downloads folder, or why it could not be written. The file name and
// the core's reason are islands of their own direction inside the translated sentence.
import { useTranslation } from 'react-i18next';
import type { DownloadOutcome } from '../commands';
import { withIslands } from './islands';

/** How a download ended: the name it was saved under, or why it was not written. */
export function DownloadLine({ outcome }: { outcome: DownloadOutcome }) {
  const { t } = useTranslation();
  const file = (
    <bdi dir="ltr" data-testid="download-file" className="font-semibold">
      {outcome.fileName}
    </bdi>
  );
  if (outcome.error) {
    const sentence = withIslands((standIns) => t('share.saveFailed', { ...standIns, defaultValue: 'Could not save {{file}}: {{error}}' }), {
      file,
      error: <bdi>{outcome.error}</bdi>,
    });
    return (
      <p role="status" data-testid="download-outcome" data-failed="true" className="mt-3 break-words text-xs text-amber-300">
        <span aria-hidden="true">✗</span> {sentence}
      </p>
    );
  }
  const sentence = withIslands((standIns) => t('share.savedAs', { ...standIns, defaultValue: 'Saved in Downloads as {{file}}' }), { file });
  return (
    <p role="status" data-testid="download-outcome" data-failed="false" className="mt-3 break-words text-xs text-emerald-300">
      <span aria-hidden="true">✓</span> {sentence}
    </p>
  );
}
