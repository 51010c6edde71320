// The settings drawer's updates panel: the running version, a button that asks GitHub for the
// newest release, and what came of it. Every link opens outside the page. The check's state is
// the root's (useUpdateCheck), so the last result is still there when the drawer opens again.
import type { TFunction } from 'i18next';
import { useTranslation } from 'react-i18next';
import { DOWNLOAD_PAGE_URL, RELEASES_PAGE_URL } from '../config';
import { updateNotice, type UpdateNotice } from './updateNotice';
import type { UpdateCheck } from './useUpdateCheck';
import type { UpdateCheckFailure } from './versionChecker';

const NOTICE_COLOURS: Record<UpdateNotice['kind'], { background: string; borderColor: string }> = {
  warning: { background: 'rgba(239,68,68,0.12)', borderColor: 'rgba(239,68,68,0.3)' },
  info: { background: 'rgba(139,92,246,0.12)', borderColor: 'rgba(139,92,246,0.3)' },
};

const LINK_CLASS = 'font-semibold text-violet-300 hover:text-violet-200 hover:underline';

/** Why a check found nothing, as a second line under "Could not check for updates". */
function failureReason(t: TFunction, failure: UpdateCheckFailure): string {
  switch (failure.kind) {
    case 'status':
      return t('settings.updateCheckStatus', { status: failure.status, defaultValue: 'GitHub answered {{status}}' });
    case 'network':
      return t('settings.updateCheckNetwork', { defaultValue: 'The network could not be reached' });
    case 'unreadable':
      return t('settings.updateCheckUnreadable', { defaultValue: 'The answer could not be read' });
  }
}

interface Props {
  appVersion: string;
  updates: UpdateCheck;
}

export function UpdatesPanel({ appVersion, updates }: Props) {
  const { t } = useTranslation();
  const { checking, result, canCheck, check } = updates;
  const notice = result?.updateAvailable ? updateNotice(result) : null;

  return (
    <section aria-labelledby="updates-heading" className="rounded-xl border border-white/10 bg-white/[0.04] p-4">
      <h2 id="updates-heading" className="text-sm font-bold text-foreground">
        {t('settings.updates', { defaultValue: 'Updates' })}
      </h2>
      <p data-testid="current-version" className="mt-2 text-xs text-muted-foreground">
        {t('settings.currentVersion', { defaultValue: 'Current version' })}: {appVersion === '' ? '—' : appVersion}
      </p>
      <button
        type="button"
        disabled={!canCheck}
        onClick={() => void check()}
        className="mt-3 rounded-lg bg-gradient-to-r from-[#8b5cf6] to-[#6366f1] px-3 py-1.5 text-xs font-bold text-white shadow-sm transition hover:brightness-110 disabled:cursor-not-allowed disabled:opacity-40 disabled:hover:brightness-100"
      >
        {checking
          ? t('settings.checkingUpdates', { defaultValue: 'Checking...' })
          : t('settings.checkForUpdates', { defaultValue: 'Check for Updates' })}
      </button>
      {result?.failure && (
        <div role="status" data-kind="failed" className="mt-2 text-xs text-amber-300">
          <p className="font-semibold">{t('settings.updateCheckFailed', { defaultValue: 'Could not check for updates' })}</p>
          <p className="mt-0.5 text-amber-200/80">{failureReason(t, result.failure)}</p>
        </div>
      )}
      {result && !result.failure && !result.updateAvailable && (
        <p role="status" className="mt-2 text-xs font-semibold text-emerald-400">
          {t('settings.upToDate', { defaultValue: 'You are up to date!' })}
        </p>
      )}
      {result && notice && (
        <div role="status" data-kind={notice.kind} className="mt-3 rounded-lg border p-3 text-xs" style={NOTICE_COLOURS[notice.kind]}>
          <p className="font-bold text-white">{notice.title}</p>
          <p className="mt-1 text-slate-300">{notice.message}</p>
          <p className="mt-2 flex flex-wrap gap-x-4 gap-y-1">
            <a href={DOWNLOAD_PAGE_URL} target="_blank" rel="noopener noreferrer" className={LINK_CLASS}>
              {t('settings.download', { defaultValue: 'Download' })} →
            </a>
            {result.releaseUrl && (
              <a href={result.releaseUrl} target="_blank" rel="noopener noreferrer" className={LINK_CLASS}>
                {t('settings.releaseNotes', { defaultValue: 'Release Notes' })}
              </a>
            )}
          </p>
        </div>
      )}
      <a href={RELEASES_PAGE_URL} target="_blank" rel="noopener noreferrer" className="mt-3 block text-[11px] text-muted-foreground hover:text-foreground hover:underline">
        {t('settings.allReleases', { defaultValue: 'All Releases' })}
      </a>
    </section>
  );
}
