import { describe, expect, it } from 'vitest';
import { DICTIONARIES } from './dictionaries';
import { LANGUAGES } from './languages';
import { applyLanguage, createI18n } from './setup';

const english = DICTIONARIES.en;
const PLURAL_FORM = /_(zero|one|two|few|many|other)$/;
const singleKeys = Object.keys(english).filter((key) => !PLURAL_FORM.test(key));
const pluralTexts = [...new Set(Object.keys(english).filter((key) => PLURAL_FORM.test(key)).map((key) => key.replace(PLURAL_FORM, '')))];

/** The plural forms a language's grammar tells apart, as i18next names them. */
function pluralForms(code: string): string[] {
  return new Intl.PluralRules(code).resolvedOptions().pluralCategories;
}

/** The keys a dictionary must hold: every English text, and each plural text in the language's own forms. */
function expectedKeys(code: string): string[] {
  const plurals = pluralTexts.flatMap((text) => pluralForms(code).map((form) => `${text}_${form}`));
  return [...singleKeys, ...plurals].sort();
}

// Names and figures that read the same in every language.
const SAME_IN_EVERY_LANGUAGE = [
  'header.badgeQuorvex',
  'header.version',
  'main.welcome',
  'picker.claude',
  'picker.mlx',
  'picker.ollama',
  'reply.cost',
  'reply.speed',
  'settingsPanel.jira',
  'welcome.title',
];
// Words a language writes as English does, chosen by its translator (a loanword that is the usual term).
const SAME_AS_ENGLISH: Record<string, string[]> = {
  ca: ['debug.filterErrors', 'localModels.error'],
  cs: ['message.ai'],
  da: ['debug.filterLabel', 'input.send', 'input.stop', 'message.ai', 'message.system'],
  de: ['debug.filterInfo', 'debug.filterLabel', 'message.system'],
  el: ['message.ai'],
  es: ['localModels.error'],
  he: ['message.ai'],
  hi: ['message.ai'],
  hr: ['message.ai'],
  id: ['debug.filterLabel', 'message.ai'],
  it: ['debug.filterInfo'],
  ja: ['message.ai'],
  ko: ['message.ai'],
  ms: ['message.ai'],
  nl: ['debug.filterLabel', 'jira.ticketProject', 'message.ai'],
  no: ['debug.filterLabel', 'input.send', 'message.system'],
  pl: ['message.ai', 'message.system'],
  ro: ['message.ai'],
  sk: ['debug.filterLabel', 'message.ai'],
  sv: ['debug.filterLabel', 'message.ai', 'message.system'],
  th: ['message.ai'],
  vi: ['message.ai'],
  'zh-Hans': ['message.ai'],
  'zh-Hant': ['message.ai'],
};
// Key caps most keyboards print as English does; a language whose keyboards print their own
// (Strg, Maj, Échap) translates them.
const KEY_CAPS = ['shortcuts.keyCtrl', 'shortcuts.keyShift', 'shortcuts.keyEscape'];
// The relay's hint names where to get a key only in English; translations describe the routing.
const ENGLISH_ONLY_PLACEHOLDERS = ['settings.quorvexHint'];

const placeholders = (text: string) => (text.match(/{{\w+}}|\n/g) ?? []).sort();

describe('the dictionaries', () => {
  it.each(LANGUAGES.map(({ code }) => [code]))('%s holds every text, in its own plural forms, and nothing else', (code) => {
    const dictionary = DICTIONARIES[code];
    expect(Object.keys(dictionary).sort()).toEqual(expectedKeys(code));
    for (const [key, text] of Object.entries(dictionary)) expect(text.trim(), `${code} ${key}`).not.toBe('');
  });

  it.each(LANGUAGES.filter(({ code }) => code !== 'en').map(({ code }) => [code]))('%s translates every text', (code) => {
    const dictionary = DICTIONARIES[code];
    const allowed = [...SAME_IN_EVERY_LANGUAGE, ...KEY_CAPS, ...(SAME_AS_ENGLISH[code] ?? [])];
    const untranslated = singleKeys.filter((key) => dictionary[key] === english[key] && !allowed.includes(key));
    expect(untranslated).toEqual([]);
  });

  it('keeps every placeholder and line break, and the names, in every language', () => {
    for (const { code } of LANGUAGES) {
      const dictionary = DICTIONARIES[code];
      for (const key of singleKeys.filter((key) => code === 'en' || !ENGLISH_ONLY_PLACEHOLDERS.includes(key))) {
        expect(placeholders(dictionary[key]), `${code} ${key}`).toEqual(placeholders(english[key]));
      }
      for (const text of pluralTexts) {
        for (const form of pluralForms(code)) {
          // A language may name the one or the two in words ("one chat saved") instead of the figure.
          const wanted = ['zero', 'one', 'two'].includes(form) ? [] : ['{{count}}'];
          const found = (dictionary[`${text}_${form}`].match(/{{\w+}}/g) ?? []).filter((mark) => mark === '{{count}}');
          expect(found.slice(0, wanted.length), `${code} ${text}_${form}`).toEqual(wanted);
        }
      }
      for (const key of ['header.version', 'main.welcome', 'welcome.title']) expect(dictionary[key], `${code} ${key}`).toBe(english[key]);
      expect(dictionary['status.apiKeyValidationFailed'], code).toContain('{{error}}');
      expect(dictionary['welcome.getFreeTrialLink'], code).toMatch(/1[.,]00/);
      if (code !== 'en') expect(dictionary['settings.quorvexHint'], code).not.toMatch(/{{|quorvex-api/);
    }
    expect(DICTIONARIES.es['welcome.getFreeTrialLink']).toBe('Obtén $1.00 de prueba gratuita →');
    expect(DICTIONARIES.de['welcome.getFreeTrialLink']).toBe('Kostenlose Testversion für 1,00 $ erhalten →');
  });
});

describe('text lookup', () => {
  it('uses the current language, then English, then the text given at the point of use', () => {
    const i18n = createI18n('ja');
    expect(i18n.t('header.history')).toBe('履歴');
    expect(i18n.t('not.a.key', 'Given here')).toBe('Given here');
    void i18n.changeLanguage('pt-PT');
    expect(i18n.t('welcome.noKey')).toBe('Precisa de uma chave de API?');
    expect(i18n.t('header.settings')).not.toBe('Settings');
  });

  it('fills {{name}} placeholders in every language', () => {
    const i18n = createI18n('es');
    expect(i18n.t('status.apiKeyValidationFailed', { error: 'clave <rechazada>' })).toBe(
      'La validación de la clave de API falló: clave <rechazada>',
    );
    void i18n.changeLanguage('en');
    expect(i18n.t('settings.quorvexHint', { portal: 'maker.test/quorvex-api', site: 'product.test' })).toBe(
      'Uses Smart AI routing — auto-selects the best model. Get a key at maker.test/quorvex-api or product.test',
    );
  });

  it('chooses the plural form by each language’s rules', () => {
    const i18n = createI18n('en');
    const saved = (count: number) => i18n.t('history.chatsSaved', { count });
    expect([saved(1), saved(2)]).toEqual(['1 chat saved', '2 chats saved']);
    // Arabic tells six forms apart, Russian four: each count reads its own form, none falls back to English.
    const cases: [string, number, string][] = [
      ['ar', 0, 'zero'], ['ar', 1, 'one'], ['ar', 2, 'two'], ['ar', 3, 'few'], ['ar', 11, 'many'], ['ar', 100, 'other'],
      ['ru', 1, 'one'], ['ru', 3, 'few'], ['ru', 5, 'many'], ['ja', 1, 'other'],
    ];
    for (const [code, count, form] of cases) {
      void i18n.changeLanguage(code);
      const text = DICTIONARIES[code][`history.chatsSaved_${form}`];
      expect(saved(count), `${code} ${count}`).toBe(text.replace('{{count}}', String(count)));
      expect(text, `${code} ${form}`).not.toMatch(/chat/);
    }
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
