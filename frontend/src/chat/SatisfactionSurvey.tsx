// The card that asks, once a conversation is long, how likely the user is to recommend us.
import { useState } from 'react';
import { useTranslation } from 'react-i18next';

export function SatisfactionSurvey({ onSubmit, onDismiss }: { onSubmit: (score: number) => void; onDismiss: () => void }) {
  const { t } = useTranslation();
  const [score, setScore] = useState<number | null>(null);
  return (
    <aside
      data-testid="survey"
      className="fixed bottom-24 end-4 z-30 w-80 animate-rise-in rounded-2xl border border-pink-500/60 bg-night-violet p-4 shadow-2xl"
    >
      <div className="flex items-start justify-between gap-2">
        <p className="text-sm font-bold text-white">{t('nps.question', 'How likely are you to recommend Quorvex?')}</p>
        <button type="button" aria-label="✕" onClick={onDismiss} className="text-slate-400 transition hover:text-white">
          ✕
        </button>
      </div>
      <div className="mt-3 grid grid-cols-10 gap-1">
        {Array.from({ length: 10 }, (_, index) => index + 1).map((value) => (
          <button
            key={value}
            type="button"
            aria-pressed={score === value}
            onClick={() => setScore(value)}
            className={`rounded-md py-1 text-xs font-bold transition ${
              score === value ? 'bg-pink-orange text-white' : 'bg-white/10 text-slate-300 hover:bg-white/20'
            }`}
          >
            {value}
          </button>
        ))}
      </div>
      <div className="mt-1 flex justify-between text-[10px] text-slate-400">
        <span>{t('nps.notLikely', 'Not likely')}</span>
        <span>{t('nps.veryLikely', 'Very likely')}</span>
      </div>
      <button
        type="button"
        disabled={score === null}
        onClick={() => score !== null && onSubmit(score)}
        className="button-glow mt-3 w-full py-1.5 text-sm disabled:cursor-not-allowed disabled:opacity-50"
      >
        {t('nps.submit', 'Submit')}
      </button>
    </aside>
  );
}
