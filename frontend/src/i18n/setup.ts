// The text lookup: the current language's dictionary, then English, then the English text given
// where the text is used. Placeholders are written {{name}}.
import i18next, { type i18n as I18n } from 'i18next';
import { initReactI18next } from 'react-i18next';
import { dictionaryOf } from './dictionaries';
import { DEFAULT_LANGUAGE, directionOf, normaliseLanguage } from './languages';

/**
 * Hands i18next a language's dictionary when it first needs it (at start, English and the chosen
 * language; later, whichever is chosen), at once, so a change of language draws in one pass.
 */
const builtInDictionaries = {
  type: 'backend' as const,
  init() {},
  read(language: string, _namespace: string, done: (error: null, dictionary: Record<string, string>) => void) {
    done(null, dictionaryOf(language));
  },
};

/** A ready instance in `language`; a fresh one per call, for tests that need isolation. */
export function createI18n(language: string = DEFAULT_LANGUAGE): I18n {
  const instance = i18next.createInstance();
  void instance.use(builtInDictionaries).use(initReactI18next).init({
    lng: normaliseLanguage(language),
    fallbackLng: DEFAULT_LANGUAGE,
    load: 'currentOnly',
    // The dictionaries are flat: the dots belong to the key.
    keySeparator: false,
    nsSeparator: false,
    interpolation: { escapeValue: false },
    returnNull: false,
    initImmediate: false,
  });
  return instance;
}

export const i18n = createI18n();

/**
 * Switches the interface to `language` (normalised) and marks the document with its language
 * and writing direction. Answers the code that was applied.
 */
export function applyLanguage(language: string, instance: I18n = i18n): string {
  const code = normaliseLanguage(language);
  if (instance.language !== code) void instance.changeLanguage(code);
  document.documentElement.lang = code;
  document.documentElement.dir = directionOf(code);
  return code;
}
