import { describe, expect, it } from 'vitest';
import { startOf, visibleRange } from './windowing';

describe('the window of a long conversation', () => {
  const heights = Array.from({ length: 100 }, () => 100);
  it.each([
    // 100 px messages with 10 px gaps: message n starts at 110 n.
    { scrollTop: 0, viewport: 500, range: { first: 0, end: 10, before: 0, after: 90 * 110 } },
    { scrollTop: 5500, viewport: 500, range: { first: 45, end: 60, before: 45 * 110, after: 40 * 110 } },
    { scrollTop: 10_950, viewport: 500, range: { first: 95, end: 100, before: 95 * 110, after: 0 } },
  ])('at $scrollTop px shows messages $range.first to $range.end', ({ scrollTop, viewport, range }) => {
    expect(visibleRange(heights, 10, scrollTop, viewport)).toEqual(range);
  });

  it('keeps the total height: drawn part plus both spacers', () => {
    const mixed = Array.from({ length: 300 }, (_, index) => 40 + ((index * 37) % 400));
    const total = mixed.reduce((sum, height) => sum + height + 8, 0);
    for (const scrollTop of [0, 1234, 20_000, total - 600]) {
      const { first, end, before, after } = visibleRange(mixed, 8, scrollTop, 600);
      const drawn = mixed.slice(first, end).reduce((sum, height) => sum + height + 8, 0);
      expect(before + drawn + after).toBe(total);
      expect(end - first).toBeLessThan(60);
    }
  });

  it.each([
    { index: 0, start: 0 },
    { index: 45, start: 45 * 110 },
    { index: 100, start: 100 * 110 },
    { index: 250, start: 100 * 110 },
  ])('puts message $index at $start px, where the window starts when it is first', ({ index, start }) => {
    expect(startOf(heights, 10, index)).toBe(start);
    if (index < heights.length) expect(visibleRange(heights, 10, start, 0).before).toBe(start);
  });
});
