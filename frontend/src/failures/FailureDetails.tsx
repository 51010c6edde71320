// The "details" toggle under a failure the chat tells in short: the core's full text, as it came.
import { useState } from 'react';
import { useTranslation } from 'react-i18next';

export function FailureDetails({ details }: { details: string }) {
  const { t } = useTranslation();
  const [open, setOpen] = useState(false);
  return (
    <div className="mt-1.5">
      <button
        type="button"
        aria-expanded={open}
        onClick={() => setOpen((shown) => !shown)}
        className="text-xs font-semibold text-violet-300 underline-offset-2 hover:text-violet-100 hover:underline"
      >
        {open ? t('status.hideDetails', { defaultValue: 'Hide details' }) : t('status.showDetails', { defaultValue: 'Details' })}
      </button>
      {open && (
        <pre dir="auto" data-testid="failure-details" className="mt-1.5 max-h-48 overflow-auto whitespace-pre-wrap break-words rounded-lg bg-black/30 p-2 font-mono text-[11px] leading-snug text-violet-100/90">
          {details}
        </pre>
      )}
    </div>
  );
}
