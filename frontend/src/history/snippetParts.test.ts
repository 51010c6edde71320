import { describe, expect, it } from 'vitest';
import { snippetParts } from './snippetParts';

/** The parts as text, the marked ones in brackets. */
const drawn = (snippet: string, marks: [number, number][]) =>
  snippetParts(snippet, marks)
    .map((part) => (part.marked ? `[${part.text}]` : part.text))
    .join('');

describe('a hit’s snippet cut by its marks', () => {
  it.each([
    { case: 'one match', snippet: 'useEffect runs after paint', marks: [[0, 9]], shows: '[useEffect] runs after paint' },
    { case: 'two matches', snippet: '…so the ref and the effect', marks: [[8, 11], [20, 26]], shows: '…so the [ref] and the [effect]' },
    // "🚀" is two UTF-16 code units, so the match starts at 3, not 2.
    { case: 'an emoji before the match', snippet: '🚀 useEffect fires', marks: [[3, 12]], shows: '🚀 [useEffect] fires' },
    { case: 'text from another script', snippet: '関数の useEffect と依存配列', marks: [[15, 19]], shows: '関数の useEffect と[依存配列]' },
    { case: 'marks out of order', snippet: 'a b c', marks: [[4, 5], [0, 1]], shows: '[a] b [c]' },
    { case: 'a mark past the end, an empty one and an overlapping one', snippet: 'closure', marks: [[0, 4], [2, 6], [5, 5], [3, 40]], shows: '[clos]ure' },
    { case: 'no marks', snippet: 'plain text', marks: [], shows: 'plain text' },
  ])('draws $case', ({ snippet, marks, shows }) => {
    expect(drawn(snippet, marks as [number, number][])).toBe(shows);
    // Nothing is lost or repeated, whatever the marks.
    expect(snippetParts(snippet, marks as [number, number][]).map((part) => part.text).join('')).toBe(snippet);
  });
});
