// The "details" toggle under a failure the chat tells in short: the core's full text, with the
// attempts that failed the same way told once and counted ("×3"), each distinct reason kept.
import { useState } from 'react';
import { useTranslation } from 'react-i18next';
import { failureParts } from './endpointAttempts';

export function FailureDetails({ details }: { details: string }) {
  const { t } = useTranslation();
  const [open, setOpen] = useState(false);
  const { lead, reasons } = failureParts(details);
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
        // The core's text is English: it reads left to right in every language.
        <div dir="ltr" data-testid="failure-details" className="mt-1.5 max-h-48 overflow-auto rounded-lg bg-black/30 p-2 text-start font-mono text-[11px] leading-snug text-violet-100/90">
          <p className="whitespace-pre-wrap break-words">{lead}</p>
          {reasons.length > 0 && (
            <ul className="mt-1 space-y-1">
              {reasons.map((reason) => (
                <li key={reason.text} data-testid="failure-reason" className="flex items-start gap-1.5 break-words">
                  <span aria-hidden="true" className="select-none text-violet-300/70">
                    •
                  </span>
                  <span className="min-w-0 flex-1 whitespace-pre-wrap">{reason.text}</span>
                  {reason.count > 1 && (
                    <span
                      data-testid="failure-repeats"
                      title={t('failures.sameReasonCount', { count: reason.count, defaultValue: 'Attempts that ended this way: {{count}}' })}
                      className="shrink-0 rounded bg-violet-400/20 px-1.5 font-sans font-semibold text-violet-100"
                    >
                      {` ×${reason.count}`}
                    </span>
                  )}
                </li>
              ))}
            </ul>
          )}
        </div>
      )}
    </div>
  );
}
