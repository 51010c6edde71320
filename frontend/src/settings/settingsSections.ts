// The settings panel's sections, in the order of its side list, with each one's sign, its name
// and the line under its title.

export const SETTINGS_SECTIONS = ['connection', 'localModels', 'jira', 'updates', 'appearance', 'history', 'diagnostics'] as const;

export type SettingsSection = (typeof SETTINGS_SECTIONS)[number];

/** What the panel was opened to bring the user to (a failure's action, a choice of back end). */
export type SettingsRequest = 'claudeKey' | 'localModels' | null;

type Translate = (key: string) => string;

interface SectionTexts {
  /** A sign before the name, not read out. */
  sign: string;
  name: (t: Translate) => string;
  /** The line under the section's title. */
  hint: (t: Translate) => string;
}

export const SECTION_TEXTS: Record<SettingsSection, SectionTexts> = {
  connection: { sign: '🔑', name: (t) => t('settingsPanel.connection'), hint: (t) => t('settingsPanel.connectionHint') },
  localModels: { sign: '💻', name: (t) => t('settingsPanel.localModels'), hint: (t) => t('settingsPanel.localModelsHint') },
  jira: { sign: '🎫', name: (t) => t('settingsPanel.jira'), hint: (t) => t('settingsPanel.jiraHint') },
  updates: { sign: '⬆️', name: (t) => t('settingsPanel.updates'), hint: (t) => t('settingsPanel.updatesHint') },
  appearance: { sign: '🎨', name: (t) => t('settingsPanel.appearance'), hint: (t) => t('settingsPanel.appearanceHint') },
  history: { sign: '📜', name: (t) => t('settingsPanel.history'), hint: (t) => t('settingsPanel.historyHint') },
  diagnostics: { sign: '🔍', name: (t) => t('settingsPanel.diagnostics'), hint: (t) => t('settingsPanel.diagnosticsHint') },
};

/** The section that holds what a request points at; none for no request. */
export function sectionOf(request: SettingsRequest): SettingsSection | null {
  if (request === 'claudeKey') return 'connection';
  if (request === 'localModels') return 'localModels';
  return null;
}

/** The section an arrow key, Home or End moves to from `current` in the side list; null for other keys. */
export function sectionAfterKey(current: SettingsSection, key: string): SettingsSection | null {
  const index = SETTINGS_SECTIONS.indexOf(current);
  const last = SETTINGS_SECTIONS.length - 1;
  switch (key) {
    case 'ArrowDown':
      return SETTINGS_SECTIONS[index === last ? 0 : index + 1];
    case 'ArrowUp':
      return SETTINGS_SECTIONS[index === 0 ? last : index - 1];
    case 'Home':
      return SETTINGS_SECTIONS[0];
    case 'End':
      return SETTINGS_SECTIONS[last];
    default:
      return null;
  }
}
