// The paperclip by the prompt field: the system's file chooser, several files at once. Nothing
// is read from disk but what the person picks there.
import { useRef } from 'react';
import { useTranslation } from 'react-i18next';

export function AttachButton({ onChoose, disabled }: { onChoose: (files: File[]) => void; disabled: boolean }) {
  const { t } = useTranslation();
  const input = useRef<HTMLInputElement>(null);
  const label = t('attachments.attach');
  return (
    <>
      <input
        ref={input}
        type="file"
        multiple
        hidden
        data-testid="attach-input"
        onChange={(event) => {
          const files = Array.from(event.target.files ?? []);
          // Emptied, so the same file can be chosen again after it was removed.
          event.target.value = '';
          if (files.length > 0) onChoose(files);
        }}
      />
      <button
        type="button"
        disabled={disabled}
        aria-label={label}
        title={label}
        onClick={() => input.current?.click()}
        className="composer-button bg-muted px-3 text-foreground"
      >
        <svg aria-hidden="true" viewBox="0 0 24 24" className="h-5 w-5" fill="none" stroke="currentColor" strokeWidth="2" strokeLinecap="round" strokeLinejoin="round">
          <path d="M21.4 11.05 12.2 20.25a6 6 0 0 1-8.49-8.49l9.2-9.19a4 4 0 0 1 5.66 5.66l-9.2 9.19a2 2 0 0 1-2.83-2.83l8.49-8.48" />
        </svg>
      </button>
    </>
  );
}
