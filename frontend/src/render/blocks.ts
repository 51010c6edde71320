// A reply cut into markdown blocks at blank lines outside fenced code, so that while it streams
// only the growing last block needs parsing again: every earlier block is finished text.

export interface Block {
  /** Offset of the block in the reply; stable while the reply grows, so it names the block. */
  start: number;
  text: string;
}

const FENCE = /^ {0,3}(`{3,}|~{3,})/;

/**
 * Where blocks start in `text`, scanning from `from` (which must itself be a block start, outside
 * any fence). A blank line ends a block unless a fence is open or the next line is indented (the
 * continuation of a list item or indented code), which belongs to the same construct.
 */
function blockStarts(text: string, from: number): number[] {
  const starts = [from];
  let fence: string | null = null;
  let sawBlank = false;
  let hasContent = false;
  let position = from;
  while (position < text.length) {
    const end = text.indexOf('\n', position);
    const lineEnd = end < 0 ? text.length : end;
    const line = text.slice(position, lineEnd);
    if (fence !== null) {
      const marker = FENCE.exec(line);
      if (marker && marker[1][0] === fence[0] && marker[1].length >= fence.length && line.trim() === marker[1].trim()) fence = null;
    } else if (line.trim() === '') {
      sawBlank = true;
    } else {
      if (sawBlank && hasContent && !/^[ \t]/.test(line)) starts.push(position);
      sawBlank = false;
      hasContent = true;
      const marker = FENCE.exec(line);
      if (marker) fence = marker[1];
    }
    if (end < 0) break;
    position = end + 1;
  }
  return starts;
}

function cut(text: string, starts: number[]): Block[] {
  return starts.map((start, index) => ({ start, text: text.slice(start, starts[index + 1] ?? text.length) }));
}

export function splitBlocks(text: string): Block[] {
  return text === '' ? [] : cut(text, blockStarts(text, 0));
}

/**
 * The blocks of `text`, reusing `previous` (the blocks of an earlier, shorter state of the same
 * reply) when `text` only grew at its end: the scan restarts at the last block, so the work per
 * update does not grow with the reply. Finished blocks keep their objects.
 */
export function extendBlocks(previous: { text: string; blocks: Block[] } | null, text: string): Block[] {
  if (!previous || previous.blocks.length === 0 || text.length < previous.text.length || !text.startsWith(previous.text)) {
    return splitBlocks(text);
  }
  const kept = previous.blocks.slice(0, -1);
  const from = previous.blocks[previous.blocks.length - 1].start;
  return [...kept, ...cut(text, blockStarts(text, from))];
}
