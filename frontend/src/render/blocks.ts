// A reply cut into markdown blocks, so that while it streams only the growing last block needs
// parsing again: every earlier block is finished text. A cut falls only where the markdown grammar
// itself ends a top-level block (the parser that draws the reply finds them), so drawing the blocks
// one after another gives what drawing the whole reply at once gives. A blank line alone is no
// such place: a loose list, a block quote or an HTML comment runs on across blank lines.
import type { Nodes, RootContent } from 'mdast';
import { topLevelBlocks } from './topLevelBlocks';

export interface Block {
  /** Offset of the block in the reply; stable while the reply grows, so it names the block. */
  start: number;
  text: string;
  /**
   * The block holds a link reference or footnote definition. Such a definition serves the whole
   * reply, before and after it, so a reply with one cannot be drawn block by block.
   */
  defines: boolean;
  /**
   * The last block of a growing reply, when it is a fenced code block still open: its fence's
   * character and length. Only a closing fence ends such a block, so lines that cannot be one
   * need no parsing to know that no cut follows.
   */
  fence?: { character: string; length: number };
}

/** The blocks of a reply as far as it has arrived, and whether it is complete. */
export interface Blocks {
  text: string;
  /** No more text follows: the last line is a whole line. */
  complete: boolean;
  blocks: Block[];
}

function holdsDefinition(node: Nodes): boolean {
  if (node.type === 'definition' || node.type === 'footnoteDefinition') return true;
  return 'children' in node && (node.children as Nodes[]).some(holdsDefinition);
}

function lineStart(text: string, offset: number): number {
  let position = offset;
  while (position > 0 && text[position - 1] !== '\n' && text[position - 1] !== '\r') position -= 1;
  return position;
}

const OPENING_FENCE = /^ {0,3}(`{3,}|~{3,})/;
const CLOSING_FENCE = /^ {0,3}(`{3,}|~{3,})[ \t]*$/;
const LINE_ENDING = /\r\n|\r|\n/;

/**
 * The fence of `node` when it is a fenced code block running open to `end` (no closing fence yet),
 * read from the source; anything else, or any doubt, answers none.
 */
function openFence(text: string, node: RootContent, from: number, end: number): Block['fence'] {
  if (node.type !== 'code') return undefined;
  const nodeStart = from + node.position!.start.offset!;
  const nodeEnd = from + node.position!.end.offset!;
  // An open fence takes every line to the end; a closed one may be followed by blank lines.
  if (text.slice(nodeEnd, end).replace(LINE_ENDING, '') !== '') return undefined;
  const lines = text.slice(lineStart(text, nodeStart), nodeEnd).split(LINE_ENDING);
  const opening = OPENING_FENCE.exec(lines[0]);
  if (!opening) return undefined;
  const fence = { character: opening[1][0], length: opening[1].length };
  const closing = lines.length > 1 ? CLOSING_FENCE.exec(lines[lines.length - 1]) : null;
  if (closing && closing[1][0] === fence.character && closing[1].length >= fence.length) return undefined;
  return fence;
}

/** Whether a whole line could close a fence of `character`: only one that begins with it can. */
function mayClose(line: string, character: string): boolean {
  return line.replace(/^[ \t]+/, '').startsWith(character);
}

/**
 * The blocks of `text` from `from` on (`from` is where a top-level block starts). While the text
 * still grows, its last line may be the first part of a line that turns out otherwise ("-" may
 * become "-b", a lazy line of the quote above it; "| -" may become a delimiter row that does not
 * fit its table), so only whole lines are parsed for cuts; the rest joins the last block. Within
 * whole lines, a top-level block that another one follows is closed for good: the parser takes
 * lines in order and never reopens a closed block, and a block starting at the beginning of a line
 * with nothing open reads the same as at the start of a document.
 */
function blocksFrom(text: string, from: number, complete: boolean): Block[] {
  const end = complete ? text.length : text.lastIndexOf('\n') + 1;
  if (end <= from) return [{ start: from, text: text.slice(from), defines: false }];
  const children: RootContent[] = topLevelBlocks(text.slice(from, end));
  const blocks: Block[] = [];
  let start = from;
  let defines = false;
  children.forEach((child, index) => {
    defines ||= holdsDefinition(child);
    const next = children[index + 1];
    if (!next) return;
    const cut = lineStart(text, from + next.position!.start.offset!);
    // Two top-level blocks never share a line; should they, they stay together.
    if (cut < from + child.position!.end.offset! || cut <= start) return;
    blocks.push({ start, text: text.slice(start, cut), defines });
    start = cut;
    defines = false;
  });
  const last = children[children.length - 1];
  const fence = !complete && last ? openFence(text, last, from, end) : undefined;
  blocks.push(fence ? { start, text: text.slice(start), defines, fence } : { start, text: text.slice(start), defines });
  return blocks;
}

export function splitBlocks(text: string, complete = true): Blocks {
  return { text, complete, blocks: text === '' ? [] : blocksFrom(text, 0, complete) };
}

/**
 * The blocks of `text`, reusing `previous` (the blocks of an earlier, shorter state of the same
 * reply) when `text` only grew at its end: parsing restarts at the last block, so the work per
 * update does not grow with the reply, and a piece that brings no whole line cannot bring a cut.
 * Finished blocks keep their objects.
 */
export function extendBlocks(previous: Blocks | null, text: string, complete: boolean): Blocks {
  if (previous && previous.text === text && previous.complete === complete) return previous;
  if (
    !previous ||
    previous.blocks.length === 0 ||
    previous.complete ||
    text.length < previous.text.length ||
    !text.startsWith(previous.text)
  ) {
    return splitBlocks(text, complete);
  }
  const kept = previous.blocks.slice(0, -1);
  const last = previous.blocks[previous.blocks.length - 1];
  if (!complete && text.indexOf('\n', previous.text.length) < 0) {
    return { text, complete, blocks: [...kept, { ...last, text: text.slice(last.start) }] };
  }
  // Inside an open fence, whole lines that cannot close it are its code: no cut, nothing to parse.
  if (!complete && last.fence) {
    const arrived = text.slice(previous.text.lastIndexOf('\n') + 1, text.lastIndexOf('\n') + 1);
    const fence = last.fence;
    if (!arrived.split(LINE_ENDING).some((line) => mayClose(line, fence.character))) {
      return { text, complete, blocks: [...kept, { ...last, text: text.slice(last.start) }] };
    }
  }
  return { text, complete, blocks: [...kept, ...blocksFrom(text, last.start, complete)] };
}
