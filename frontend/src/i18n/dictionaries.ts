// Every dictionary ships inside the page; there is nothing to download.
import { LANGUAGES } from './languages';

export type Dictionary = Record<string, string>;

const files = import.meta.glob<Dictionary>('../locales/*.json', { eager: true, import: 'default' });

export const DICTIONARIES: Readonly<Record<string, Dictionary>> = Object.fromEntries(
  LANGUAGES.map((language) => [language.code, files[`../locales/${language.code}.json`] ?? {}]),
);
