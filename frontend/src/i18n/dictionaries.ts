// Every dictionary ships inside the page; there is nothing to download. Each arrives as its JSON
// text and is read the first time its language is wanted: at start-up that is English and the
// chosen language, not all 34, which saves the start the reading of the other 32 and the page the
// memory they would hold.
import { LANGUAGES } from './languages';

export type Dictionary = Record<string, string>;

// The build hands each file over as its text (see vite.config.ts); a runner without that step
// hands over the object itself.
const files = import.meta.glob<string | Dictionary>('../locales/*.json', { eager: true, import: 'default' });

const read = new Map<string, Dictionary>();

/** One language's dictionary (empty for a language we have none for), read once. */
export function dictionaryOf(code: string): Dictionary {
  let dictionary = read.get(code);
  if (!dictionary) {
    const file = files[`../locales/${code}.json`];
    dictionary = file === undefined ? {} : typeof file === 'string' ? (JSON.parse(file) as Dictionary) : file;
    read.set(code, dictionary);
  }
  return dictionary;
}

/** Every language's dictionary by its code, each read when first looked at. */
export const DICTIONARIES: Readonly<Record<string, Dictionary>> = Object.defineProperties(
  {},
  Object.fromEntries(LANGUAGES.map(({ code }) => [code, { enumerable: true, get: () => dictionaryOf(code) }])),
);
