import { describe, expect, it } from 'vitest';
import { DICTIONARIES } from './dictionaries';
import { LANGUAGES } from './languages';
import { applyLanguage, createI18n } from './setup';

const english = DICTIONARIES.en;
const englishKeys = Object.keys(english).sort();

function translatedKeys(code: string): string[] {
  const dictionary = DICTIONARIES[code];
  return Object.keys(english).filter((key) => dictionary[key] !== english[key]).sort();
}

const placeholders = (text: string) => (text.match(/{{\w+}}|\n/g) ?? []).sort();

// Names, units and figures that read the same in every language.
const SAME_IN_EVERY_LANGUAGE = ['picker.claude', 'picker.mlx', 'picker.ollama', 'reply.cost', 'reply.speed'];
// The model picker, the chat settings, the Claude key and the replies' footers, translated everywhere.
const MODELS_AND_REPLIES = Object.keys(english).filter(
  (key) =>
    (/^(picker|chatSettings|reply|failures)\./.test(key) || key.startsWith('settings.claude') || key === 'share.totals') &&
    !SAME_IN_EVERY_LANGUAGE.includes(key),
);

// What the page says when a check, an installation, a copy or a download did not go through (and
// where a download went), translated everywhere.
const OUTCOME_TEXTS = [
  'settings.updateCheckFailed',
  'settings.updateCheckStatus',
  'settings.updateCheckNetwork',
  'settings.updateCheckUnreadable',
  'status.keyCheckUnreachable',
  'settings.relayNotReached',
  'localModels.installFailed',
  'share.copyFailed',
  'share.saveFailed',
  'share.savedAs',
];
// The card of an image from elsewhere in a reply, its loading and its failures, translated everywhere.
const IMAGE_CARD_TEXTS = Object.keys(english).filter((key) => key.startsWith('render.'));
// Everything translated in every language beside its own share of the older texts.
const EVERYWHERE = [...MODELS_AND_REPLIES, ...OUTCOME_TEXTS, ...IMAGE_CARD_TEXTS];

const FIVE = [
  'settings.quorvexHint',
  'status.connectedQuorvex',
  'welcome.getFreeTrialLink',
  'welcome.noKey',
  'welcome.subtitle',
];
const NINETEEN = [
  'header.history',
  'header.newChat',
  'header.share',
  'history.title',
  'jira.notConfigured',
  'languageSelector.noResults',
  'languageSelector.search',
  'languageSelector.selectPrompt',
  'languageSelector.subtitle',
  'languageSelector.title',
  'message.ai',
  'message.system',
  'message.you',
  'settings.quorvexHint',
  'settings.debugLogs',
  'status.connectedQuorvex',
  'welcome.getFreeTrialLink',
  'welcome.noKey',
  'welcome.subtitle',
];
const SPANISH_UNTRANSLATED = [
  'header.home',
  'header.version',
  'main.thinking',
  'main.welcome',
  'status.error',
  ...Object.keys(english).filter((key) => key.startsWith('streaming.')),
  ...SAME_IN_EVERY_LANGUAGE,
  ...Object.keys(english).filter(
    (key) =>
      key.startsWith('welcome.') &&
      !['welcome.getFreeTrialLink', 'welcome.noKey', 'welcome.subtitle'].includes(key),
  ),
];
const without = (keys: string[], key: string) => keys.filter((entry) => entry !== key);

function expectedCoverage(code: string): string[] {
  switch (code) {
    case 'en':
      return [];
    case 'es':
      return Object.keys(english).filter((key) => !SPANISH_UNTRANSLATED.includes(key));
    case 'ar':
    case 'fr':
      return [...NINETEEN, ...EVERYWHERE];
    case 'de':
      return [...without(NINETEEN, 'message.system'), ...EVERYWHERE];
    case 'ja':
    case 'ko':
      return [...without(NINETEEN, 'message.ai'), ...EVERYWHERE];
    default:
      return [...FIVE, ...EVERYWHERE];
  }
}

describe('the dictionaries', () => {
  it('exist for every language and hold exactly the keys of the English one', () => {
    expect(englishKeys).toHaveLength(107);
    for (const { code } of LANGUAGES) {
      expect(Object.keys(DICTIONARIES[code]).sort(), code).toEqual(englishKeys);
      for (const text of Object.values(DICTIONARIES[code])) expect(text.trim(), code).not.toBe('');
    }
  });

  it.each(LANGUAGES.map(({ code }) => [code, expectedCoverage(code).length]))(
    '%s translates exactly its %i keys',
    (code) => {
      expect(translatedKeys(code)).toEqual([...expectedCoverage(code as string)].sort());
    },
  );

  it('keeps the product names, the language count and the placeholders in every language', () => {
    for (const { code } of LANGUAGES) {
      const dictionary = DICTIONARIES[code];
      expect(dictionary['header.version'], code).toBe('Loomi');
      expect(dictionary['welcome.title'], code).toBe('Nimbo Zorbi Coding');
      expect(dictionary['main.welcome'], code).toBe('Nimbo Zorbi Coding');
      expect(dictionary['welcome.multiLanguage'], code).toBe('34 languages');
      expect(dictionary['status.apiKeyValidationFailed'], code).toContain('{{error}}');
      expect(dictionary['status.error'], code).toContain('{{error}}');
      expect(dictionary['welcome.getFreeTrialLink'], code).toMatch(/1[.,]00/);
      if (code !== 'en') expect(dictionary['settings.quorvexHint'], code).not.toMatch(/{{|quorvex-api/);
      for (const key of [...SAME_IN_EVERY_LANGUAGE, ...EVERYWHERE]) {
        expect(placeholders(dictionary[key]), `${code} ${key}`).toEqual(placeholders(english[key]));
      }
    }
    expect(DICTIONARIES.es['welcome.getFreeTrialLink']).toBe('Obtén $1.00 de prueba gratuita →');
    expect(DICTIONARIES.de['welcome.getFreeTrialLink']).toBe('Kostenlose Testversion für 1,00 $ erhalten →');
  });
});

describe('text lookup', () => {
  it('uses the current language, falls back to English, then to the text given at the point of use', () => {
    const i18n = createI18n('ja');
    expect(i18n.t('header.history')).toBe('履歴');
    expect(i18n.t('header.home')).toBe('Home');
    expect(i18n.t('appearance.title', 'Appearance')).toBe('Appearance');
    void i18n.changeLanguage('pt-PT');
    expect(i18n.t('welcome.noKey')).toBe('Precisa de uma chave de API?');
    expect(i18n.t('header.settings')).toBe('Settings');
  });

  it('fills {{name}} placeholders in every language', () => {
    const i18n = createI18n('es');
    expect(i18n.t('status.apiKeyValidationFailed', { error: 'clave <rechazada>' })).toBe(
      'La validación de la clave de API falló: clave <rechazada>',
    );
    expect(i18n.t('status.error', { error: 'timeout' })).toBe('Error: timeout');
    void i18n.changeLanguage('en');
    expect(i18n.t('settings.quorvexHint', { portal: 'maker.test/quorvex-api', site: 'product.test' })).toBe(
      'Uses Smart AI routing — auto-selects the best model. Get a key at maker.test/quorvex-api or product.test',
    );
  });

  it('marks the document with the language and its direction when applied', () => {
    const i18n = createI18n();
    expect(applyLanguage('ar_EG', i18n)).toBe('ar');
    expect([document.documentElement.lang, document.documentElement.dir]).toEqual(['ar', 'rtl']);
    expect(i18n.t('message.you')).toBe('أنت');
    expect(applyLanguage('zh-TW', i18n)).toBe('zh-Hant');
    expect([document.documentElement.lang, document.documentElement.dir]).toEqual(['zh-Hant', 'ltr']);
    expect(i18n.t('welcome.noKey')).toBe('需要 API 金鑰嗎？');
  });
});
