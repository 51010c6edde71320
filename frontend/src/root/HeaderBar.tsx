// The row across the top of the main view: who we are and how we are connected on the left,
// the language and the main actions on the right.
import { useTranslation } from 'react-i18next';
import type { CompanionInfo } from '../commands';
import { LANGUAGES } from '../i18n/languages';

interface Props {
  appVersion: string;
  connected: boolean;
  remainingCredits: number | null;
  language: string;
  companion: CompanionInfo | null;
  settingsOpen: boolean;
  historyOpen: boolean;
  shareOpen: boolean;
  onLanguage: (code: string) => void;
  onNewChat: () => void;
  onHistory: () => void;
  onShare: () => void;
  onHome: () => void;
  onSettings: () => void;
}

export function HeaderBar(props: Props) {
  const { t } = useTranslation();
  const { companion } = props;

  return (
    <header className="flex shrink-0 flex-wrap items-center justify-between gap-x-4 gap-y-2 border-b border-border bg-card/70 px-4 py-2.5 backdrop-blur">
      <div className="flex min-w-0 flex-wrap items-center gap-2">
        <span className="me-1 whitespace-nowrap bg-gradient-to-r from-primary to-secondary bg-clip-text text-lg font-extrabold text-transparent">
          Nimbo Zorbi Coding
        </span>
        {props.appVersion && (
          <span data-testid="app-version" className="badge border-secondary/40 bg-secondary/10 text-secondary">
            {t('header.version')} v{props.appVersion}
          </span>
        )}
        {props.connected ? (
          <span data-testid="connection-badge" className="badge border-emerald-500/40 bg-emerald-500/15 text-emerald-300">
            {t('header.badgeQuorvex')}
          </span>
        ) : (
          <span data-testid="connection-badge" className="badge border-red-500/40 bg-red-500/15 text-red-300">
            {t('header.notConnected')}
          </span>
        )}
        {props.remainingCredits !== null && (
          <span className="badge border-accent/40 bg-accent/10 text-accent">
            {t('header.credits')}: ${props.remainingCredits.toFixed(2)}
          </span>
        )}
      </div>

      <div className="flex flex-wrap items-center gap-1.5">
        <label className="flex items-center gap-1.5 text-xs text-muted-foreground">
          {t('label.language')}
          <select
            value={props.language}
            onChange={(event) => props.onLanguage(event.target.value)}
            className="rounded-lg border border-border bg-input px-2 py-1.5 text-xs text-foreground focus:outline-none focus:ring-2 focus:ring-ring/50"
          >
            {LANGUAGES.map((language) => (
              <option key={language.code} value={language.code}>
                {language.flag} {language.nativeName}
              </option>
            ))}
          </select>
        </label>
        {companion && (
          <span data-testid="companion-badge" className="badge border-accent/40 bg-accent/10 text-accent">
            {companion.name} ({companion.species}){companion.shiny ? ' ✨' : ''}
          </span>
        )}
        <button type="button" className="header-button" onClick={props.onNewChat}>
          ✚ {t('header.newChat')}
        </button>
        <button type="button" className="header-button" aria-pressed={props.historyOpen} onClick={props.onHistory}>
          📜 {t('header.history')}
        </button>
        <button type="button" className="header-button" aria-pressed={props.shareOpen} onClick={props.onShare}>
          📤 {t('header.share')}
        </button>
        <button type="button" className="header-button" onClick={props.onHome}>
          🏠 {t('header.home')}
        </button>
        <button type="button" className="header-button" aria-pressed={props.settingsOpen} onClick={props.onSettings}>
          ⚙ {t('header.settings')}
        </button>
      </div>
    </header>
  );
}
