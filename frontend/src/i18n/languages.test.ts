import { describe, expect, it } from 'vitest';
import { directionOf, LANGUAGES, normaliseLanguage } from './languages';

describe('language normalisation', () => {
  it.each([
    ['pt-PT', 'pt-PT'],
    ['zh-Hant', 'zh-Hant'],
    ['zh_TW', 'zh-Hant'],
    ['nb-NO', 'no'],
    ['en-US', 'en'],
    ['fil', 'en'],
    ['', 'en'],
    // exact codes in any case and with padding keep their listed spelling
    ['  ZH-hans ', 'zh-Hans'],
    ['PT-br', 'pt-BR'],
    // whole aliases, then aliases as beginnings in their listed order
    ['pt', 'pt-BR'],
    ['zh', 'zh-Hans'],
    ['zh-HK', 'zh-Hant'],
    ['nn', 'no'],
    ['pt-AO', 'pt-BR'],
    ['zh-tw-x', 'zh-Hans'],
    ['nb_NO', 'no'],
    // the part before the first "-" against the codes in table order
    ['es-419', 'es'],
    ['fr_CA', 'fr'],
    ['de-AT', 'de'],
    ['sr-Latn', 'en'],
  ])('%j becomes %s', (given, expected) => {
    expect(normaliseLanguage(given)).toBe(expected);
  });

  it('treats absent values like the empty string', () => {
    expect(normaliseLanguage(null)).toBe('en');
    expect(normaliseLanguage(undefined)).toBe('en');
  });

  it('maps every listed code onto itself', () => {
    for (const { code } of LANGUAGES) expect(normaliseLanguage(code)).toBe(code);
  });
});

describe('the language list', () => {
  it('holds the 34 languages in the listed order, each with its names and flag', () => {
    expect(LANGUAGES).toHaveLength(34);
    expect(LANGUAGES.map((language) => language.code).join(' ')).toBe(
      'en es fr de ja ko zh-Hans zh-Hant pt-BR pt-PT it nl ru ar hi tr pl sv th da fi no cs el he hu id ms ro sk uk hr vi ca',
    );
    expect(LANGUAGES[8]).toEqual({
      code: 'pt-BR',
      nativeName: 'Português (Brasil)',
      englishName: 'Portuguese (Brazil)',
      flag: '🇧🇷',
      direction: 'ltr',
    });
    expect(LANGUAGES[33]).toMatchObject({ nativeName: 'Català', englishName: 'Catalan', flag: '🏴' });
  });

  it('writes only Arabic and Hebrew right to left, and unknown codes left to right', () => {
    const rtl = LANGUAGES.filter((language) => language.direction === 'rtl').map((language) => language.code);
    expect(rtl).toEqual(['ar', 'he']);
    expect(directionOf('he')).toBe('rtl');
    expect(directionOf('xx')).toBe('ltr');
  });
});
