// The settings: a modal dialog over the main view, as high as the window allows, with the
// sections in a side list (a vertical tab list, at the edge where lines start) and the chosen
// section beside it, scrolling on its own. Every section's panels are drawn while the panel is
// open, the others hidden, as the drawer before it drew them all: what is typed in one survives a
// look at another, and what a panel does when shown happens on opening. The chat behind is not
// touched.
//
// Keyboard: the focus goes in when the panel opens (to the chosen section's entry, or to what the
// panel was opened for) and back to the header's Settings button when it closes; Tab stays inside;
// Escape closes; in the side list the arrow keys, Home and End choose a section.
import { useEffect, useRef, useState, type KeyboardEvent, type ReactNode } from 'react';
import { useTranslation } from 'react-i18next';
import { CLAUDE_KEY_FIELD_ID } from './ClaudeKeyField';
import { SECTION_TEXTS, SETTINGS_SECTIONS, sectionAfterKey, sectionOf, type SettingsRequest, type SettingsSection } from './settingsSections';
import { useModalDialog } from './useModalDialog';
import './settingsPanel.css';

interface Props {
  /** What each section shows. */
  sections: Record<SettingsSection, ReactNode>;
  /** What the panel was opened to bring the user to; a new request while open goes there too. */
  request?: SettingsRequest;
  onClose: () => void;
  /** The element the focus returns to on closing: the header's Settings button. */
  returnFocus: () => HTMLElement | null;
}

const tabId = (section: SettingsSection) => `settings-tab-${section}`;
const sectionId = (section: SettingsSection) => `settings-section-${section}`;

export function SettingsPanel({ sections, request = null, onClose, returnFocus }: Props) {
  const { t } = useTranslation();
  // It opens at the connection, or at the section of what it was opened for.
  const [shown, setShown] = useState<SettingsSection>(() => sectionOf(request) ?? 'connection');
  const dialog = useRef<HTMLDivElement>(null);
  const tabs = useRef<Partial<Record<SettingsSection, HTMLButtonElement | null>>>({});
  const regions = useRef<Partial<Record<SettingsSection, HTMLDivElement | null>>>({});
  const body = useRef<HTMLDivElement>(null);

  useModalDialog(dialog, { initialFocus: () => tabs.current[shown] ?? null, returnFocus, onClose });

  // A request (at opening or later) shows its section, then puts the focus on what it names.
  const pending = useRef<SettingsRequest>(request);
  useEffect(() => {
    const section = sectionOf(request);
    if (section === null) return;
    pending.current = request;
    setShown(section);
    // Only a new request moves the panel.
  }, [request]);
  useEffect(() => {
    const wanted = pending.current;
    if (wanted === null || sectionOf(wanted) !== shown) return;
    pending.current = null;
    const target = wanted === 'claudeKey' ? document.getElementById(CLAUDE_KEY_FIELD_ID) : regions.current.localModels;
    target?.scrollIntoView?.({ block: 'nearest' });
    target?.focus();
  }, [request, shown]);

  // Each section starts at its top.
  useEffect(() => {
    if (body.current) body.current.scrollTop = 0;
  }, [shown]);

  const onListKey = (event: KeyboardEvent<HTMLDivElement>) => {
    const next = sectionAfterKey(shown, event.key);
    if (next === null) return;
    event.preventDefault();
    setShown(next);
    tabs.current[next]?.focus();
  };

  const texts = SECTION_TEXTS[shown];
  return (
    <div className="settings-backdrop">
      <div
        ref={dialog}
        role="dialog"
        aria-modal="true"
        aria-labelledby="settings-title"
        tabIndex={-1}
        data-testid="settings-drawer"
        className="settings-dialog"
      >
        <div className="settings-side">
          <h2 id="settings-title" className="settings-title">
            <span aria-hidden="true">⚙</span> {t('settingsPanel.title')}
          </h2>
          <div role="tablist" aria-orientation="vertical" aria-label={t('settingsPanel.sections')} onKeyDown={onListKey} className="settings-tabs">
            {SETTINGS_SECTIONS.map((section) => {
              const chosen = section === shown;
              return (
                <button
                  key={section}
                  ref={(element) => {
                    tabs.current[section] = element;
                  }}
                  id={tabId(section)}
                  type="button"
                  role="tab"
                  aria-selected={chosen}
                  aria-controls={sectionId(section)}
                  tabIndex={chosen ? 0 : -1}
                  onClick={() => setShown(section)}
                  className="settings-tab"
                >
                  <span aria-hidden="true" className="settings-tab-sign">
                    {SECTION_TEXTS[section].sign}
                  </span>
                  <span className="min-w-0">{SECTION_TEXTS[section].name(t)}</span>
                </button>
              );
            })}
          </div>
        </div>
        <div className="settings-main">
          <div className="settings-head">
            <div className="min-w-0 flex-1">
              <h3 data-testid="settings-section-title" className="settings-section-title">
                {texts.name(t)}
              </h3>
              <p className="settings-section-hint">{texts.hint(t)}</p>
            </div>
            <button type="button" onClick={onClose} aria-label={t('settingsPanel.close')} title={t('settingsPanel.close')} className="header-button px-2.5">
              <span aria-hidden="true">✕</span>
            </button>
          </div>
          <div ref={body} data-testid="settings-body" className="settings-body">
            {SETTINGS_SECTIONS.map((section) => (
              <div
                key={section}
                ref={(element) => {
                  regions.current[section] = element;
                }}
                id={sectionId(section)}
                role="tabpanel"
                aria-labelledby={tabId(section)}
                tabIndex={-1}
                hidden={section !== shown}
                className="settings-section"
              >
                {sections[section]}
              </div>
            ))}
          </div>
        </div>
      </div>
    </div>
  );
}

/** A faint card inside a section, like the panels' own, for parts that bring none. */
export function SettingsCard({ children }: { children: ReactNode }) {
  return <div className="settings-card">{children}</div>;
}
