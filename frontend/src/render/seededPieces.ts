// Cutting a text into the pieces a stream could deliver it in, at random places that are the same
// on every run, so that a failing split can be replayed.

/** A small deterministic generator of numbers in [0, 1) from a 32-bit seed (mulberry32). */
export function seededRandom(seed: number): () => number {
  let state = seed >>> 0;
  return () => {
    state = (state + 0x6d2b79f5) >>> 0;
    let mixed = state;
    mixed = Math.imul(mixed ^ (mixed >>> 15), mixed | 1);
    mixed ^= mixed + Math.imul(mixed ^ (mixed >>> 7), mixed | 61);
    return ((mixed ^ (mixed >>> 14)) >>> 0) / 4294967296;
  };
}

/** `text` cut at `count` distinct random places (fewer when it is short); joined, the pieces give `text` back. */
export function randomPieces(text: string, count: number, random: () => number): string[] {
  const cuts = new Set<number>();
  const wanted = Math.min(count, text.length - 1);
  while (cuts.size < wanted) cuts.add(1 + Math.floor(random() * (text.length - 1)));
  const ordered = [0, ...[...cuts].sort((a, b) => a - b), text.length];
  return ordered.slice(0, -1).map((start, index) => text.slice(start, ordered[index + 1]));
}

/** `text` one character (UTF-16 unit) at a time. */
export function singleCharacters(text: string): string[] {
  return text.split('');
}
