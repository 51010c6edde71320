// The setup concierge's dialog: a waiting card, then the relay's steps one at a time. A shell step
// asks before moving on and shows the command it names; the page itself runs nothing.
import { useRef, useState, type ReactNode } from 'react';
import { useTranslation } from 'react-i18next';
import { useDialogFocus } from '../dialogs/useDialogFocus';
import type { ConciergeAnswer } from './conciergeAnswer';
import './localModels.css';

interface Props {
  loading: boolean;
  response: ConciergeAnswer | null;
  step: number;
  onNext: () => void;
  onClose: () => void;
}

/** One modal layer of the concierge: it holds the keyboard and Escape closes it. */
function Layer({ label, className, onClose, children }: { label: string; className: string; onClose: () => void; children: ReactNode }) {
  const layer = useRef<HTMLDivElement>(null);
  useDialogFocus(layer, onClose);
  return (
    <div ref={layer} role="dialog" aria-modal="true" aria-label={label} tabIndex={-1} className={`${className} focus:outline-none`}>
      {children}
    </div>
  );
}

export function SetupConcierge(props: Props) {
  if (!props.loading && !props.response) return null;
  return <ConciergeDialog {...props} />;
}

function ConciergeDialog({ loading, response, step, onNext, onClose }: Props) {
  const { t } = useTranslation();
  // The shell command waiting for the user's word, if any.
  const [confirming, setConfirming] = useState<string | null>(null);

  const close = () => {
    setConfirming(null);
    onClose();
  };

  const run = () => {
    const action = response?.steps[step]?.action;
    if (action?.type === 'shell' && action.command !== undefined) setConfirming(action.command);
    else onNext();
  };

  let card;
  if (loading || !response) {
    card = <div className="concierge-small-card">{t('localModels.fetchingGuide', { defaultValue: 'Fetching setup guide…' })}</div>;
  } else {
    const total = response.steps.length;
    const current = response.steps[step];
    card = (
      <div className="concierge-card">
        <div className="flex items-start justify-between gap-3">
          <h2 className="text-lg font-extrabold">{t('localModels.conciergeTitle', { defaultValue: "Let's get you set up" })}</h2>
          <button
            type="button"
            aria-label={t('localModels.closeWizard', { defaultValue: 'Close wizard' })}
            title={t('localModels.closeWizard', { defaultValue: 'Close wizard' })}
            onClick={close}
            className="text-muted-foreground transition hover:text-white"
          >
            <span aria-hidden="true">✕</span>
          </button>
        </div>
        {current === undefined ? (
          <div className="mt-4 flex flex-col items-center gap-3 text-center">
            <div aria-hidden="true" className="text-5xl text-emerald-400">
              ✓
            </div>
            <p className="font-semibold">{t('localModels.allDone', { defaultValue: 'All done! Your local LLM is ready.' })}</p>
            <button type="button" autoFocus onClick={close} className="button-glow w-full py-2 text-sm">
              {t('localModels.close', { defaultValue: 'Close' })}
            </button>
          </div>
        ) : (
          <div className="mt-3 space-y-2">
            <p className="text-xs font-semibold uppercase tracking-wide text-pink-300">
              {t('localModels.stepOf', { defaultValue: 'Step {{current}} of {{total}}', current: step + 1, total })}
            </p>
            <h3 className="text-base font-bold">{current.title}</h3>
            <p className="text-sm text-muted-foreground">{current.explanation}</p>
            <button type="button" autoFocus onClick={run} className="button-glow mt-2 w-full py-2 text-sm">
              {t('localModels.runStep', { defaultValue: 'Run this step' })}
            </button>
          </div>
        )}
      </div>
    );
  }

  return (
    <Layer label={t('localModels.conciergeLabel', { defaultValue: 'Setup concierge' })} className="concierge-backdrop" onClose={close}>
      {card}
      {confirming !== null && (
        <Layer
          label={t('localModels.confirmLabel', { defaultValue: 'Confirm shell command' })}
          className="concierge-confirm-backdrop"
          onClose={() => setConfirming(null)}
        >
          <div className="concierge-card space-y-4">
            <p className="text-sm">
              {t('localModels.willRun', { defaultValue: 'This will run:' })} <code className="concierge-command">{confirming}</code>
            </p>
            <div className="flex justify-end gap-2">
              {/* The safe answer has the focus, so a stray Enter never agrees to a command. */}
              <button type="button" autoFocus onClick={() => setConfirming(null)} className="concierge-secondary-button">
                {t('localModels.cancel', { defaultValue: 'Cancel' })}
              </button>
              <button
                type="button"
                onClick={() => {
                  setConfirming(null);
                  onNext();
                }}
                className="button-glow px-4 py-2 text-sm"
              >
                {t('localModels.confirm', { defaultValue: 'Confirm' })}
              </button>
            </div>
          </div>
        </Layer>
      )}
    </Layer>
  );
}
