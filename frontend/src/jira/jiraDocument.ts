// A ticket's description in Jira's document format: one block per line, so the headings and
// bullet lines a prompt was written with show in the issue as headings and lists.

export interface DocumentNode {
  type: string;
  attrs?: Record<string, unknown>;
  text?: string;
  content?: DocumentNode[];
}

export interface JiraDocument {
  version: 1;
  type: 'doc';
  content: DocumentNode[];
}

/** Jira refuses a text node without text, so an empty line part gives an empty block. */
function textContent(text: string): DocumentNode[] {
  return text === '' ? [] : [{ type: 'text', text }];
}

function paragraph(text: string): DocumentNode {
  return { type: 'paragraph', content: textContent(text) };
}

const HEADINGS: readonly [string, number][] = [
  ['### ', 3],
  ['## ', 2],
  ['# ', 1],
];

function blockOf(line: string): DocumentNode | null {
  if (line.trim() === '') return null;
  for (const [mark, level] of HEADINGS) {
    if (line.startsWith(mark)) return { type: 'heading', attrs: { level }, content: textContent(line.slice(mark.length)) };
  }
  if (line.startsWith('- ') || line.startsWith('* ')) {
    // Each bullet line is a list of its own, as the lines are read one by one.
    return { type: 'bulletList', content: [{ type: 'listItem', content: [paragraph(line.slice(2))] }] };
  }
  return paragraph(line);
}

export function toJiraDocument(text: string): JiraDocument {
  const blocks = text
    .split(/\r?\n/)
    .map(blockOf)
    .filter((block): block is DocumentNode => block !== null);
  if (blocks.length === 0) blocks.push(paragraph(text === '' ? '(no description)' : text));
  return { version: 1, type: 'doc', content: blocks };
}
