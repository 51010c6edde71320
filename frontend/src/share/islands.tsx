// A translated sentence with parts of another direction in it — a file name, a reason in the
// core's English — each set apart as an island of its own, so the sentence keeps the order of its
// language and the part keeps its own (a Latin file name in Arabic stays one left-to-right run).
import { Fragment, type ReactNode } from 'react';

// Characters of the private use area: no translation or value holds them.
const MARK = '\uE000';
const PLACE = new RegExp(`${MARK}(\\w+)${MARK}`);

/**
 * `translate` is handed a stand-in for each of `islands`' names and fills the sentence with them;
 * each stand-in is then replaced by its island.
 */
export function withIslands(translate: (standIns: Record<string, string>) => string, islands: Record<string, ReactNode>): ReactNode {
  const standIns = Object.fromEntries(Object.keys(islands).map((name) => [name, `${MARK}${name}${MARK}`]));
  // split with one capture group alternates text and names: text, name, text, name, text.
  const pieces = translate(standIns).split(PLACE);
  return pieces.map((piece, index) =>
    index % 2 === 1 && piece in islands ? <Fragment key={index}>{islands[piece]}</Fragment> : piece,
  );
}
