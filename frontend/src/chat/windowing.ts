// Which messages of a long conversation are drawn: those in and near the visible part of the
// list, found from their measured heights (estimated until they have been drawn once).

/** Up to this many messages everything is drawn; beyond, only the window. */
export const WINDOW_FROM = 40;

export interface Range {
  first: number;
  /** One past the last drawn message. */
  end: number;
  /** Space standing in for the messages above and below the window. */
  before: number;
  after: number;
}

/** A first guess at a message's height from its text, good enough to size the scroll range. */
export function estimateHeight(content: string): number {
  const lines = content.split('\n').length;
  const wrapped = Math.ceil(content.length / 90);
  return 64 + 21 * Math.max(lines, wrapped);
}

/**
 * The window for a scroll position: every message overlapping [top - margin, top + viewport +
 * margin], where `margin` is one viewport each way.
 */
export function visibleRange(heights: readonly number[], gap: number, scrollTop: number, viewport: number): Range {
  const margin = viewport;
  const from = Math.max(0, scrollTop - margin);
  const to = scrollTop + viewport + margin;
  let offset = 0;
  let first = heights.length;
  let before = 0;
  for (let index = 0; index < heights.length; index += 1) {
    const bottom = offset + heights[index];
    if (bottom >= from) {
      first = index;
      before = offset;
      break;
    }
    offset = bottom + gap;
  }
  let end = first;
  while (end < heights.length && offset < to) {
    offset += heights[end] + gap;
    end += 1;
  }
  let after = 0;
  for (let index = end; index < heights.length; index += 1) after += heights[index] + gap;
  return { first, end, before, after };
}

/** Where message `index` begins: the heights of those before it, each with its gap. */
export function startOf(heights: readonly number[], gap: number, index: number): number {
  let offset = 0;
  for (let position = 0; position < Math.min(index, heights.length); position += 1) offset += heights[position] + gap;
  return offset;
}
