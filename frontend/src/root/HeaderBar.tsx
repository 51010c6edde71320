// The row across the top of the main view: who we are and how we are connected on the left,
// the language and the main actions on the right. It stays one row at every width the window
// allows, in every language and font size; when room runs short, buttons keep only their icon,
// badges their short form and the title gives way to the mark (useHeaderFit, HeaderBar.css),
// while names and tooltips stay whole. Nothing is ever cut in the middle of a word.
import { useTranslation } from 'react-i18next';
import type { CompanionInfo } from '../commands';
import { LANGUAGES } from '../i18n/languages';
import { creditsLeftText, formatCredits } from '../settings/usage';
import { useHeaderFit } from './useHeaderFit';
import './HeaderBar.css';

const PRODUCT_NAME = 'Nimbo Zorbi Coding';

interface Props {
  appVersion: string;
  connected: boolean;
  /** The last relay query found no endpoint answering: the badge says so until the next answer. */
  relayUnreachable?: boolean;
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
  onCompanion?: () => void;
}

/** A header button: its icon always, its label while there is room; the label is its name. */
function HeaderButton({ icon, label, pressed, onClick }: { icon: string; label: string; pressed?: boolean; onClick: () => void }) {
  return (
    <button type="button" className="header-button" title={label} aria-label={label} aria-pressed={pressed} onClick={onClick}>
      <span aria-hidden="true">{icon}</span>
      <span className="header-label"> {label}</span>
    </button>
  );
}

/** The sprite's lines that draw something, for the small picture in the badge. */
function drawnLines(sprite: string): string {
  return sprite
    .split('\n')
    .filter((line) => line.trim() !== '')
    .join('\n');
}

const RED_BADGE = 'badge border-red-500/40 bg-red-500/15 text-red-300';

/** The title, or where room is short the mark, which keeps the title as its name. */
function Title({ mark }: { mark: boolean }) {
  if (mark) {
    return (
      <span
        data-testid="app-title"
        data-form="mark"
        role="img"
        aria-label={PRODUCT_NAME}
        title={PRODUCT_NAME}
        className="header-mark me-1 inline-flex h-7 w-7 shrink-0 items-center justify-center rounded-lg bg-gradient-to-br from-primary to-secondary text-[0.7rem] font-extrabold text-white shadow-md shadow-primary/30"
      >
        <span aria-hidden="true">NZ</span>
      </span>
    );
  }
  return (
    <span
      data-testid="app-title"
      data-form="full"
      data-fit-whole=""
      className="header-title me-1 min-w-0 truncate bg-gradient-to-r from-primary to-secondary bg-clip-text text-lg font-extrabold text-transparent"
    >
      {PRODUCT_NAME}
    </span>
  );
}

export function HeaderBar(props: Props) {
  const { t } = useTranslation();
  const { companion } = props;
  const amount = props.remainingCredits === null ? null : formatCredits(props.remainingCredits, props.language);
  const creditsLeft = props.remainingCredits === null ? null : creditsLeftText(t, props.remainingCredits, props.language);
  const unreachable = t('header.relayUnreachable', { defaultValue: 'The relay could not be reached; the next answer reconnects.' });
  const relayDown = props.connected && props.relayUnreachable === true;
  const { ref, steps } = useHeaderFit(
    JSON.stringify([props.language, props.appVersion, props.connected, relayDown, creditsLeft, companion?.name, companion?.species, companion?.shiny]),
  );

  return (
    <header ref={ref} className={`header-bar shrink-0 gap-3 border-b border-border bg-card/70 px-3 py-2.5 backdrop-blur lg:px-4 ${steps.join(' ')}`}>
      <div className="flex min-w-0 shrink items-center gap-2">
        <Title mark={steps.includes('header-fit-mark')} />
        {props.appVersion && (
          <span
            data-testid="app-version"
            title={`${t('header.version')} v${props.appVersion}`}
            dir="ltr"
            className="badge gap-1 border-secondary/40 bg-secondary/10 text-secondary"
          >
            <span className="header-roomy-only">{t('header.version')} </span>
            <span>v{props.appVersion}</span>
          </span>
        )}
        {relayDown ? (
          <span data-testid="connection-badge" data-reachable="false" title={unreachable} className={RED_BADGE}>
            {t('header.badgeRelayUnreachable', { defaultValue: 'Relay unreachable' })}
          </span>
        ) : props.connected ? (
          <span data-testid="connection-badge" data-reachable="true" className="badge border-emerald-500/40 bg-emerald-500/15 text-emerald-300">
            {t('header.badgeQuorvex')}
          </span>
        ) : (
          <span data-testid="connection-badge" className={RED_BADGE}>
            {t('header.notConnected')}
          </span>
        )}
        {creditsLeft !== null && (
          <span data-testid="credits-badge" title={creditsLeft} className="badge border-accent/40 bg-accent/10 text-accent">
            <span className="header-roomy-only">{creditsLeft}</span>
            <span className="header-compact-only">{amount}</span>
          </span>
        )}
      </div>

      <div className="flex shrink-0 items-center gap-1.5">
        <label className="flex items-center gap-1.5 text-xs text-muted-foreground">
          <span className="language-label-text">{t('label.language')}</span>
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
          <button
            type="button"
            data-testid="companion-badge"
            title={t('header.openCompanion', { defaultValue: 'Open {{name}} in its own window', name: companion.name })}
            onClick={props.onCompanion}
            className="badge gap-1.5 border-accent/40 bg-accent/10 text-accent transition hover:bg-accent/20 focus-visible:outline-none focus-visible:ring-2 focus-visible:ring-ring"
          >
            <span aria-hidden="true" className="companion-mini header-narrow-only" data-sprite={drawnLines(companion.sprite ?? '')} />
            <bdi>
              {companion.name}
              <span className="header-wide-only">
                {' '}({companion.species}){companion.shiny ? ' ✨' : ''}
              </span>
            </bdi>
          </button>
        )}
        <HeaderButton icon="✚" label={t('header.newChat')} onClick={props.onNewChat} />
        <HeaderButton icon="📜" label={t('header.history')} pressed={props.historyOpen} onClick={props.onHistory} />
        <HeaderButton icon="📤" label={t('header.share')} pressed={props.shareOpen} onClick={props.onShare} />
        <HeaderButton icon="🏠" label={t('header.home')} onClick={props.onHome} />
        <HeaderButton icon="⚙" label={t('header.settings')} pressed={props.settingsOpen} onClick={props.onSettings} />
      </div>
    </header>
  );
}
