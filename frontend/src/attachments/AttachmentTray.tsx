// Above the prompt field: a chip for each attached file (its name and size, and a button to take
// it off), and why files just offered were not attached.
import { useTranslation } from 'react-i18next';
import { withIslands } from '../share/islands';
import './attachments.css';
import type { Attachment, Problem, Refusal } from './admission';
import { fileSize } from './fileSize';
import { FILE_LIMIT_BYTES, TOTAL_LIMIT_BYTES } from './limits';

const REFUSAL_KEYS: Readonly<Record<Refusal, string>> = {
  binary: 'attachments.binary',
  empty: 'attachments.empty',
  tooLarge: 'attachments.tooLarge',
  totalTooLarge: 'attachments.totalTooLarge',
  unreadable: 'attachments.unreadable',
};

interface Props {
  files: readonly Attachment[];
  problems: readonly Problem[];
  onRemove: (id: string) => void;
}

export function AttachmentTray({ files, problems, onRemove }: Props) {
  const { t, i18n } = useTranslation();
  if (files.length === 0 && problems.length === 0) return null;
  const language = i18n.language;
  return (
    <div className="attachment-tray mx-auto mb-2 flex w-full max-w-4xl flex-col gap-1.5">
      {files.length > 0 && (
        <ul aria-label={t('attachments.listLabel')} className="flex flex-wrap gap-1.5">
          {files.map((file) => (
            <li key={file.id} data-testid="attachment-chip" className="attachment-chip">
              <bdi dir="ltr" className="truncate font-mono">{file.name}</bdi>
              <span aria-hidden="true">·</span>
              <span className="whitespace-nowrap text-muted-foreground">{fileSize(file.size, language)}</span>
              <button
                type="button"
                aria-label={t('attachments.remove', { name: file.name })}
                title={t('attachments.remove', { name: file.name })}
                onClick={() => onRemove(file.id)}
                className="attachment-remove"
              >
                <span aria-hidden="true">×</span>
              </button>
            </li>
          ))}
        </ul>
      )}
      {problems.length > 0 && (
        <div role="alert" data-testid="attachment-problems" className="rounded-md border border-destructive/40 bg-destructive/10 px-3 py-1.5 text-xs text-red-300">
          {problems.map((problem, index) => (
            <p key={index}>
              {withIslands(
                (standIns) =>
                  t(REFUSAL_KEYS[problem.reason], {
                    ...standIns,
                    limit: fileSize(problem.reason === 'totalTooLarge' ? TOTAL_LIMIT_BYTES : FILE_LIMIT_BYTES, language),
                  }),
                { name: <bdi dir="ltr" className="font-mono">{problem.name}</bdi> },
              )}
            </p>
          ))}
        </div>
      )}
    </div>
  );
}
