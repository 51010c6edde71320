// The interface languages, in the order the header's drop-down and the language screen list them,
// and the rule that maps any stored value or browser language onto one of them.

export type Direction = 'ltr' | 'rtl';

export interface Language {
  code: string;
  nativeName: string;
  englishName: string;
  flag: string;
  direction: Direction;
}

function language(code: string, nativeName: string, englishName: string, flag: string): Language {
  const direction: Direction = code === 'ar' || code === 'he' ? 'rtl' : 'ltr';
  return { code, nativeName, englishName, flag, direction };
}

export const LANGUAGES: readonly Language[] = [
  language('en', 'English', 'English', '🇺🇸'),
  language('es', 'Español', 'Spanish', '🇪🇸'),
  language('fr', 'Français', 'French', '🇫🇷'),
  language('de', 'Deutsch', 'German', '🇩🇪'),
  language('ja', '日本語', 'Japanese', '🇯🇵'),
  language('ko', '한국어', 'Korean', '🇰🇷'),
  language('zh-Hans', '简体中文', 'Chinese (Simplified)', '🇨🇳'),
  language('zh-Hant', '繁體中文', 'Chinese (Traditional)', '🇹🇼'),
  language('pt-BR', 'Português (Brasil)', 'Portuguese (Brazil)', '🇧🇷'),
  language('pt-PT', 'Português (Portugal)', 'Portuguese (Portugal)', '🇵🇹'),
  language('it', 'Italiano', 'Italian', '🇮🇹'),
  language('nl', 'Nederlands', 'Dutch', '🇳🇱'),
  language('ru', 'Русский', 'Russian', '🇷🇺'),
  language('ar', 'العربية', 'Arabic', '🇸🇦'),
  language('hi', 'हिन्दी', 'Hindi', '🇮🇳'),
  language('tr', 'Türkçe', 'Turkish', '🇹🇷'),
  language('pl', 'Polski', 'Polish', '🇵🇱'),
  language('sv', 'Svenska', 'Swedish', '🇸🇪'),
  language('th', 'ไทย', 'Thai', '🇹🇭'),
  language('da', 'Dansk', 'Danish', '🇩🇰'),
  language('fi', 'Suomi', 'Finnish', '🇫🇮'),
  language('no', 'Norsk', 'Norwegian', '🇳🇴'),
  language('cs', 'Čeština', 'Czech', '🇨🇿'),
  language('el', 'Ελληνικά', 'Greek', '🇬🇷'),
  language('he', 'עברית', 'Hebrew', '🇮🇱'),
  language('hu', 'Magyar', 'Hungarian', '🇭🇺'),
  language('id', 'Bahasa Indonesia', 'Indonesian', '🇮🇩'),
  language('ms', 'Bahasa Melayu', 'Malay', '🇲🇾'),
  language('ro', 'Română', 'Romanian', '🇷🇴'),
  language('sk', 'Slovenčina', 'Slovak', '🇸🇰'),
  language('uk', 'Українська', 'Ukrainian', '🇺🇦'),
  language('hr', 'Hrvatski', 'Croatian', '🇭🇷'),
  language('vi', 'Tiếng Việt', 'Vietnamese', '🇻🇳'),
  language('ca', 'Català', 'Catalan', '🏴'),
];

export const DEFAULT_LANGUAGE = 'en';

// Tried in this order, first as the whole value and then as its beginning.
const ALIASES: readonly (readonly [string, string])[] = [
  ['pt', 'pt-BR'],
  ['zh', 'zh-Hans'],
  ['zh-tw', 'zh-Hant'],
  ['zh-hk', 'zh-Hant'],
  ['nb', 'no'],
  ['nn', 'no'],
];

export function findLanguage(code: string): Language | undefined {
  return LANGUAGES.find((entry) => entry.code === code);
}

/** Maps any language text (stored setting, browser language) onto one of the listed codes. */
export function normaliseLanguage(value: string | null | undefined): string {
  if (!value) return DEFAULT_LANGUAGE;
  const wanted = value.trim().toLowerCase().replace(/_/g, '-');

  const exact = LANGUAGES.find((entry) => entry.code.toLowerCase() === wanted);
  if (exact) return exact.code;

  const alias = ALIASES.find(([name]) => name === wanted);
  if (alias) return alias[1];

  const prefixAlias = ALIASES.find(([name]) => wanted.startsWith(name));
  if (prefixAlias) return prefixAlias[1];

  const base = wanted.split('-')[0];
  const byBase = LANGUAGES.find((entry) => entry.code.toLowerCase().startsWith(base));
  return byBase ? byBase.code : DEFAULT_LANGUAGE;
}

export function directionOf(code: string): Direction {
  return findLanguage(code)?.direction ?? 'ltr';
}
