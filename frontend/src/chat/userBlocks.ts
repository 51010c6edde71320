// A user's message as they typed it, cut only where it holds code: fenced blocks (``` or ~~~) and
// blocks indented by four spaces or a tab. Nothing else is read as markdown; the rest stays the
// typed characters, in paragraphs split at blank lines so each takes its own direction.

export type UserBlock =
  | { kind: 'text'; text: string }
  | { kind: 'code'; text: string; language: string };

const FENCE_OPEN = /^ {0,3}(`{3,}|~{3,})[ \t]*([^\s`]*)[^`]*$/;
const INDENTED = /^(?: {4}|\t)/;
const BLANK = /^[ \t]*$/;

function closesFence(line: string, fence: string): boolean {
  const match = /^ {0,3}(`{3,}|~{3,})[ \t]*$/.exec(line);
  return match !== null && match[1][0] === fence[0] && match[1].length >= fence.length;
}

/** Prose lines as paragraphs; blank lines between them stay with the paragraph that follows. */
function paragraphs(lines: string[]): UserBlock[] {
  const blocks: UserBlock[] = [];
  let first = 0;
  while (first < lines.length && BLANK.test(lines[first])) first += 1;
  let last = lines.length;
  while (last > first && BLANK.test(lines[last - 1])) last -= 1;
  let current: string[] = [];
  let blank: string[] = [];
  for (const line of lines.slice(first, last)) {
    if (BLANK.test(line)) {
      blank.push(line);
      continue;
    }
    if (blank.length > 0) {
      blocks.push({ kind: 'text', text: current.join('\n') });
      current = blank.map(() => '');
      blank = [];
    }
    current.push(line);
  }
  if (current.length > 0) blocks.push({ kind: 'text', text: current.join('\n') });
  return blocks;
}

export function userBlocks(content: string): UserBlock[] {
  const lines = content.split(/\r?\n/);
  const blocks: UserBlock[] = [];
  let prose: string[] = [];
  const endProse = () => {
    blocks.push(...paragraphs(prose));
    prose = [];
  };

  let index = 0;
  while (index < lines.length) {
    const line = lines[index];
    const fence = FENCE_OPEN.exec(line);
    if (fence) {
      let end = index + 1;
      while (end < lines.length && !closesFence(lines[end], fence[1])) end += 1;
      endProse();
      blocks.push({ kind: 'code', text: lines.slice(index + 1, end).join('\n'), language: fence[2] });
      index = end + 1;
      continue;
    }
    // Indented code starts a block of its own: it never continues a paragraph.
    const afterBreak = prose.length === 0 || BLANK.test(prose[prose.length - 1]);
    if (INDENTED.test(line) && !BLANK.test(line) && afterBreak) {
      let end = index;
      while (end < lines.length && (INDENTED.test(lines[end]) || BLANK.test(lines[end]))) end += 1;
      while (end > index && BLANK.test(lines[end - 1])) end -= 1;
      endProse();
      const code = lines.slice(index, end).map((codeLine) => codeLine.replace(INDENTED, ''));
      blocks.push({ kind: 'code', text: code.join('\n'), language: '' });
      index = end;
      continue;
    }
    prose.push(line);
    index += 1;
  }
  endProse();
  return blocks;
}
