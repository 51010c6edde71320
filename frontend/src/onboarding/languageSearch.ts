import { LANGUAGES, type Language } from '../i18n/languages';

/** The languages a search lists: all for a blank query, else those whose names or code hold it. */
export function matchLanguages(query: string, languages: readonly Language[] = LANGUAGES): Language[] {
  if (query.trim() === '') return [...languages];
  const wanted = query.toLowerCase();
  return languages.filter((language) =>
    [language.nativeName, language.englishName, language.code].some((text) =>
      text.toLowerCase().includes(wanted),
    ),
  );
}
