// Which messages of a long conversation are drawn: those in and near the visible part of the
// list, found from their measured heights (estimated until they have been drawn once). The rows'
// offsets are summed once per change of the list, and a scroll position finds its window by
// halving, so a frame costs the same for 50 messages as for 50,000.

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
  let lines = 1;
  for (let at = content.indexOf('\n'); at !== -1; at = content.indexOf('\n', at + 1)) lines += 1;
  const wrapped = Math.ceil(content.length / 90);
  return 64 + 21 * Math.max(lines, wrapped);
}

/**
 * Where each row starts: `offsets[i]` is the heights of the rows before row i, each with its gap,
 * and `offsets[heights.length]` the whole list's.
 */
export function rowOffsets(count: number, heightOf: (row: number) => number, gap: number): Float64Array {
  const offsets = new Float64Array(count + 1);
  for (let row = 0; row < count; row += 1) offsets[row + 1] = offsets[row] + heightOf(row) + gap;
  return offsets;
}

/** The first row whose offset (as `offsets` gives it, shifted by `shift`) is at least `value`. */
function firstAtLeast(offsets: Float64Array, value: number, shift: number, from: number, to: number): number {
  let low = from;
  let high = to;
  while (low < high) {
    const middle = (low + high) >>> 1;
    if (offsets[middle + shift] >= value) high = middle;
    else low = middle + 1;
  }
  return low;
}

/**
 * The window for a scroll position: every row overlapping [top - margin, top + viewport +
 * margin], where `margin` is one viewport each way.
 */
export function rangeAt(offsets: Float64Array, gap: number, scrollTop: number, viewport: number): Range {
  const count = offsets.length - 1;
  const from = Math.max(0, scrollTop - viewport);
  const to = scrollTop + viewport + viewport;
  // Row i's bottom is offsets[i + 1] - gap.
  const first = firstAtLeast(offsets, from + gap, 1, 0, count);
  if (first === count) return { first, end: count, before: 0, after: 0 };
  const end = Math.max(first, firstAtLeast(offsets, to, 0, first, count));
  return { first, end, before: offsets[first], after: offsets[count] - offsets[end] };
}

/** The window for a scroll position, from the rows' heights. */
export function visibleRange(heights: readonly number[], gap: number, scrollTop: number, viewport: number): Range {
  return rangeAt(rowOffsets(heights.length, (row) => heights[row], gap), gap, scrollTop, viewport);
}

/** Where message `index` begins: the heights of those before it, each with its gap. */
export function startOf(heights: readonly number[], gap: number, index: number): number {
  let offset = 0;
  for (let position = 0; position < Math.min(index, heights.length); position += 1) offset += heights[position] + gap;
  return offset;
}
