// Code-like words inside running text: "C++", "C#", ".NET", "std::move", "node.js",
// "src/main.cpp", "v1.2.3". Their signs are neutral or weak to the bidirectional algorithm, so in a
// right-to-left sentence they drift to the wrong side ("++C"). Each such word is kept
// left-to-right on its own: drawn in an isolate, or marked with isolate characters where only a
// string can be given.

/** A run of text and whether it is a code-like word. */
export interface TextPiece {
  text: string;
  code: boolean;
}

// Runs of the characters code words are made of; only Latin letters and digits count.
const CANDIDATE = /[A-Za-z0-9_+#.:/\\~-]+/g;
// Sentence punctuation that ends a word rather than belongs to it ("node.js." or "Note:").
const TRAILING_PUNCTUATION = /[.,:;]+$/;
const LETTER_OR_DIGIT = /[A-Za-z0-9]/;
// What tells a code word from a plain one: a sign inside or around its letters.
const CODE_SIGN = /[+#./:\\]/;

/** The code-like word inside a candidate run, as [start, end] offsets into it, or null. */
function codeWithin(run: string): [number, number] | null {
  const trimmed = run.replace(TRAILING_PUNCTUATION, '');
  if (!LETTER_OR_DIGIT.test(trimmed) || !CODE_SIGN.test(trimmed)) return null;
  return [0, trimmed.length];
}

/** `text` cut into plain runs and code-like words; joined again they give `text` back. */
export function codePieces(text: string): TextPiece[] {
  if (!CODE_SIGN.test(text)) return text === '' ? [] : [{ text, code: false }];
  const pieces: TextPiece[] = [];
  let plainFrom = 0;
  for (const match of text.matchAll(CANDIDATE)) {
    const found = codeWithin(match[0]);
    if (found === null) continue;
    const start = match.index! + found[0];
    const end = match.index! + found[1];
    if (start > plainFrom) pieces.push({ text: text.slice(plainFrom, start), code: false });
    pieces.push({ text: text.slice(start, end), code: true });
    plainFrom = end;
  }
  if (plainFrom < text.length) pieces.push({ text: text.slice(plainFrom), code: false });
  return pieces;
}

export const LEFT_TO_RIGHT_ISOLATE = '\u2066';
export const POP_DIRECTIONAL_ISOLATE = '\u2069';

/** `text` with each code-like word between isolate characters, for places that take only a string. */
export function isolateCodeWords(text: string): string {
  return codePieces(text)
    .map((piece) => (piece.code ? `${LEFT_TO_RIGHT_ISOLATE}${piece.text}${POP_DIRECTIONAL_ISOLATE}` : piece.text))
    .join('');
}
