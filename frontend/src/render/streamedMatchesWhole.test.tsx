// A reply drawn block by block while it streams must end as the same page as the finished text
// drawn at once, however the stream happened to cut it. Every CommonMark example and a set of
// GitHub-flavoured cases go through the streaming bubble in several seeded random cuts.
import commonmark from 'commonmark-spec';
import { describe, expect, it } from 'vitest';
import { drawnStreamed, drawnWhole } from './drawnStreamed';
import { GITHUB_CASES } from './githubMarkdownCases';
import { randomPieces, seededRandom, singleCharacters } from './seededPieces';

/** Random cuts per text: a few large pieces, and many small ones. */
const CUTS = [2, 5, 12];

/**
 * Code blocks load their highlighting grammars in the background. Cases that draw synchronously
 * one after another would never let those loads finish, so each case first gives them a turn.
 */
const backgroundTurn = () => new Promise((resolve) => setTimeout(resolve, 0));

async function expectSameAsWhole(text: string, splits: string[][]) {
  await backgroundTurn();
  const whole = drawnWhole(text);
  for (const pieces of splits) {
    expect(pieces.join('')).toBe(text);
    expect({ pieces, drawn: drawnStreamed(pieces) }).toEqual({ pieces, drawn: whole });
  }
}

// The examples write tabs as arrows so that they can be seen.
const EXAMPLES = commonmark.tests.map((example) => ({ ...example, markdown: example.markdown.replace(/→/g, '\t') }));

describe('a streamed reply ends as the whole text drawn at once', () => {
  it.each(EXAMPLES)('CommonMark example $number ($section)', async ({ markdown, number }) => {
    const random = seededRandom(number);
    await expectSameAsWhole(
      markdown,
      CUTS.map((count) => randomPieces(markdown, count, random)),
    );
  });

  it.each(GITHUB_CASES)('$case', async ({ markdown }) => {
    const random = seededRandom(1000 + markdown.length);
    await expectSameAsWhole(markdown, [...CUTS.map((count) => randomPieces(markdown, count, random)), singleCharacters(markdown)]);
  });
});
