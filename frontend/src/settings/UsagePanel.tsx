// The relay credits the last query answer reported, against the total a key starts with. The
// remaining credits read as they do in the header bar.
import { useTranslation } from 'react-i18next';
import { keyPortalUrl } from '../config';
import { forwardArrow } from '../directions/arrows';
import { creditsLeftText, usageView } from './usage';

interface Props {
  remainingCredits: number | null;
  language: string;
}

export function UsagePanel({ remainingCredits, language }: Props) {
  const { t, i18n } = useTranslation();
  const view = remainingCredits === null ? null : usageView(remainingCredits, language);
  const creditsLeft = remainingCredits === null ? '' : creditsLeftText(t, remainingCredits, language);

  return (
    <section aria-labelledby="usage-heading" className="rounded-xl border border-white/10 bg-white/[0.04] p-4">
      <h2 id="usage-heading" className="text-sm font-bold text-foreground">
        {t('settings.usageLimits', 'Usage & Credits')}
      </h2>
      {view === null ? (
        <p className="mt-2 text-xs text-muted-foreground">{t('settings.noCreditsData', 'No usage data available')}</p>
      ) : (
        <div className="mt-3">
          <div className="flex items-baseline justify-between gap-3 text-xs">
            <span data-testid="credits-remaining" className="font-semibold text-foreground">
              {creditsLeft}
            </span>
            <span data-testid="credits-used" className="text-muted-foreground">
              {t('usage.creditsUsed', { used: view.used, total: view.total, defaultValue: 'Used: {{used}} of {{total}}' })}
            </span>
          </div>
          <div className="mt-2 h-2.5 overflow-hidden rounded-full bg-muted">
            <div
              role="progressbar"
              aria-labelledby="usage-heading"
              aria-valuemin={0}
              aria-valuemax={100}
              aria-valuenow={view.fillPercent}
              aria-valuetext={creditsLeft}
              className="h-full rounded-full"
              style={{ width: `${view.fillPercent}%`, backgroundImage: view.barGradient }}
            />
          </div>
          {view.low && (
            <p role="status" className="mt-2 text-xs font-semibold text-red-400">
              {t('settings.lowCredits', 'Running low on credits!')}
            </p>
          )}
        </div>
      )}
      <a
        href={keyPortalUrl(language)}
        target="_blank"
        rel="noopener noreferrer"
        className="mt-3 inline-block text-xs font-semibold text-primary hover:underline"
      >
        <bdi>{t('header.buyCredits', 'Buy Credits')}</bdi> {forwardArrow(i18n.dir())}
      </a>
    </section>
  );
}
