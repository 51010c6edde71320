// A search hit's snippet cut into plain and marked parts by the store's marks: [start, end) pairs
// in UTF-16 code units, which is how JavaScript strings count, so an emoji before a match takes
// two. Marks out of range, empty, or overlapping an earlier one are left out, so a bad mark can
// never take text away.

export interface SnippetPart {
  text: string;
  marked: boolean;
}

export function snippetParts(snippet: string, marks: readonly (readonly [number, number])[]): SnippetPart[] {
  const usable = marks
    .filter(([start, end]) => Number.isInteger(start) && Number.isInteger(end) && start >= 0 && start < end && end <= snippet.length)
    .slice()
    .sort((a, b) => a[0] - b[0]);
  const parts: SnippetPart[] = [];
  let at = 0;
  for (const [start, end] of usable) {
    if (start < at) continue;
    if (start > at) parts.push({ text: snippet.slice(at, start), marked: false });
    parts.push({ text: snippet.slice(start, end), marked: true });
    at = end;
  }
  if (at < snippet.length) parts.push({ text: snippet.slice(at), marked: false });
  return parts;
}
