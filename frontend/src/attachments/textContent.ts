// Whether the bytes of a file are text a model can read: no NUL byte, and UTF-8 apart from a
// small share of stray bytes (an old Latin-1 comment), which become replacement characters.
import { INVALID_SHARE_ALLOWED } from './limits';

export type TextContent = { kind: 'text'; text: string } | { kind: 'empty' } | { kind: 'binary' };

/** The length of the UTF-8 sequence starting at `at` when it is well formed, else 0. */
function sequenceLength(bytes: Uint8Array, at: number): number {
  const first = bytes[at];
  if (first < 0x80) return 1;
  let length: number;
  let low = 0x80;
  let high = 0xbf;
  if (first >= 0xc2 && first <= 0xdf) length = 2;
  else if (first >= 0xe0 && first <= 0xef) {
    length = 3;
    if (first === 0xe0) low = 0xa0; // no overlong forms
    if (first === 0xed) high = 0x9f; // no surrogates
  } else if (first >= 0xf0 && first <= 0xf4) {
    length = 4;
    if (first === 0xf0) low = 0x90;
    if (first === 0xf4) high = 0x8f; // nothing past U+10FFFF
  } else return 0;
  if (at + length > bytes.length) return 0;
  for (let i = 1; i < length; i += 1) {
    const next = bytes[at + i];
    if (next < (i === 1 ? low : 0x80) || next > (i === 1 ? high : 0xbf)) return 0;
  }
  return length;
}

/** How many bytes of `bytes` belong to no well-formed UTF-8 sequence. */
export function invalidUtf8Bytes(bytes: Uint8Array): number {
  let invalid = 0;
  for (let at = 0; at < bytes.length; ) {
    const length = sequenceLength(bytes, at);
    if (length === 0) {
      invalid += 1;
      at += 1;
    } else at += length;
  }
  return invalid;
}

export function textContent(bytes: Uint8Array): TextContent {
  if (bytes.length === 0) return { kind: 'empty' };
  if (bytes.includes(0)) return { kind: 'binary' };
  if (invalidUtf8Bytes(bytes) > bytes.length * INVALID_SHARE_ALLOWED) return { kind: 'binary' };
  const text = new TextDecoder('utf-8').decode(bytes);
  if (text.trim() === '') return { kind: 'empty' };
  return { kind: 'text', text };
}
