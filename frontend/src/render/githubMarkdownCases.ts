// Replies in GitHub-flavoured markdown whose blocks reach across lines, blank lines or one another:
// the places where cutting a streamed reply into blocks can go wrong.

export interface MarkdownCase {
  case: string;
  markdown: string;
}

const lines = (...all: string[]) => all.join('\n');

export const GITHUB_CASES: MarkdownCase[] = [
  // Tables
  { case: 'a table between paragraphs', markdown: lines('Before.', '', '| a | b |', '| - | :-: |', '| 1 | 2 |', '| 3 | 4 |', '', 'After.') },
  { case: 'a table right under a paragraph line', markdown: lines('Intro line', '| a | b |', '| --- | --- |', '| 1 | 2 |', 'text after the table') },
  { case: 'a table head whose delimiter row does not fit it', markdown: lines('| a | b |', '| - | - | - |', '| 1 | 2 |', '', 'more') },
  { case: 'a paragraph line, then a head and a delimiter row that do not fit', markdown: lines('Text', '| a |', '| - | - |', 'more') },
  { case: 'table cells with escaped pipes and code', markdown: lines('| code | note |', '|:-----|-----:|', '| `a \\| b` | x \\| y |', '', '| single |', '| - |') },
  { case: 'a table ended by a block quote', markdown: lines('| a |', '| - |', '| 1 |', '> quoted', '', 'end') },
  // Footnotes
  { case: 'a footnote used before its definition', markdown: lines('A claim[^1] and another[^note].', '', 'Middle paragraph.', '', '[^1]: The source.', '[^note]: A second one.') },
  { case: 'a footnote definition of several paragraphs', markdown: lines('Text[^long].', '', '[^long]: First paragraph.', '', '    Second paragraph of the note.', '', 'Back in the reply.') },
  { case: 'a footnote reference without a definition', markdown: lines('Nothing defines [^missing].', '', 'Next.') },
  // Task lists, strikethrough and autolinks
  { case: 'a task list, tight then loose', markdown: lines('- [ ] open', '- [x] done', '', 'and', '', '- [ ] first', '', '- [X] second') },
  { case: 'strikethrough with one and two tildes', markdown: lines('~~gone~~ and ~also~ here', '', '~~not across', '', 'paragraphs~~') },
  { case: 'autolinks of every kind', markdown: lines('Visit www.example.com/path, https://example.org/a_b.', '', 'Mail someone@example.com or <https://example.net>.', '', 'Not a link: www.') },
  // HTML blocks that run across blank lines, and those that end at one
  { case: 'an HTML comment across blank lines', markdown: lines('Before.', '', '<!-- hidden', '', 'still hidden', '', '-->', '', 'After.') },
  { case: 'a pre block with blank lines', markdown: lines('<pre>', 'line one', '', 'line two', '</pre>', '', 'Shown.') },
  { case: 'a script block with blank lines', markdown: lines('<script>', 'let a = 1;', '', 'alert(a);', '</script>', 'Shown.') },
  { case: 'a style block with blank lines', markdown: lines('<style>', 'p { color: red; }', '', 'a { color: blue; }', '</style>', '', '# Heading') },
  { case: 'a textarea block with blank lines', markdown: lines('<textarea>', '', '*not emphasis*', '', '</textarea>', 'After.') },
  { case: 'a processing instruction across blank lines', markdown: lines('<?php', '', 'echo 1;', '', '?>', '', 'After.') },
  { case: 'a declaration and a CDATA section across blank lines', markdown: lines('<!DOCTYPE html', '', '>', '', '<![CDATA[', '', 'data', '', ']]>', 'After.') },
  { case: 'a div block ends at a blank line', markdown: lines('<div>', '*inside*', '', '*outside*', '</div>', '', 'Last.') },
  { case: 'a custom tag block ends at a blank line', markdown: lines('<custom-element attr="1">', 'text', '', 'after it') },
  { case: 'an HTML comment that never closes', markdown: lines('Before.', '', '<!-- open', '', 'runs to the end', '', '- even lists') },
  // Lists
  { case: 'a loose list', markdown: lines('- a', '', '- b', '', '- c') },
  { case: 'a loose ordered list starting at seven', markdown: lines('7. one', '', '8. two', '', '', '9. three') },
  { case: 'nested lists, one of them loose', markdown: lines('- a', '  - b', '', '  - c', '- d', '', '  continued', '', 'Done.') },
  { case: 'a list whose marker changes', markdown: lines('- a', '', '* b', '', '+ c', '1. d', '2) e') },
  { case: 'a list item holding a fence with blank lines', markdown: lines('1. Run:', '', '   ```sh', '   make', '', '   make test', '   ```', '', '2. Check.') },
  { case: 'a list item holding indented code', markdown: lines('- item', '', '      code', '', '      more code', '', '- next') },
  { case: 'a list after a paragraph without a blank line', markdown: lines('Steps:', '- one', '- two', 'lazy line', '', 'After.') },
  { case: 'an empty list item', markdown: lines('-', '  foo', '', '- ', '- bar') },
  // Block quotes
  { case: 'a block quote across a quoted blank line', markdown: lines('> a', '>', '> b', '', 'c') },
  { case: 'two block quotes split by a blank line', markdown: lines('> a', '', '> b') },
  { case: 'a lazy line in a block quote', markdown: lines('> quoted', 'lazy', '- list') },
  { case: 'a block quote holding a list and a fence', markdown: lines('> - a', '>', '> - b', '>', '> ```', '> code', '>', '> more', '> ```', '', 'Out.') },
  { case: 'dash lines after a block quote', markdown: lines('> a', '-', '> b', '-b', '> c', '- d') },
  // Link reference definitions
  { case: 'a reference used before its definition', markdown: lines('See [the docs] and [Docs][].', '', 'Middle.', '', '[the docs]: https://example.com/docs "Docs"', '[docs]: /d') },
  { case: 'a reference defined inside a block quote', markdown: lines('Use [it].', '', '> [it]: https://example.com/it') },
  { case: 'a reference defined inside a list item', markdown: lines('- [x]: /inside', '', 'Then [x].') },
  { case: 'a definition whose title is on the next lines', markdown: lines('[t]: /url', '"the', 'title"', '', '[t]') },
  { case: 'something that looks like a definition and is not', markdown: lines('[a]: /u junk', '', 'text[a]', '', '    b[1]: c') },
  // Headings and paragraphs
  { case: 'setext headings', markdown: lines('Title', 'on two lines', '===', 'Sub', '---', '', 'Text', '', '---') },
  { case: 'ATX headings with no blank lines', markdown: lines('# One', 'text', '## Two', '- item', '### Three') },
  { case: 'lazy continuation of a paragraph', markdown: lines('a', '    b', '  c', '', 'd') },
  { case: 'indented code across blank lines', markdown: lines('Text', '', '    code', '', '', '    more', '', 'Text') },
  { case: 'thematic breaks against lists', markdown: lines('- a', '* * *', '- b', '___', 'c', '***') },
  // Fences
  { case: 'fences with blank lines, tildes and backticks', markdown: lines('```js', 'a', '', '', 'b', '```', '~~~', '```', '', '~~~', 'after') },
  { case: 'a fence that never closes', markdown: lines('Intro', '', '```python', 'def f():', '', '    pass') },
  { case: 'a longer fence that a shorter one does not close', markdown: lines('````', '```', '', '````', 'after') },
  // A reply like a real one
  {
    case: 'a mixed reply',
    markdown: lines(
      '## Plan',
      '',
      'First **bold** and _emphasis_ with `code`.',
      '',
      '1. Read the file',
      '2. Change it',
      '',
      '   ```ts',
      '   const x = 1;',
      '',
      '   export { x };',
      '   ```',
      '3. Test',
      '',
      '> Note: keep ~~old~~ new behaviour.',
      '>',
      '> | k | v |',
      '> | - | - |',
      '> | a | 1 |',
      '',
      '<!--',
      'internal',
      '',
      '-->',
      'Done, see https://example.com.',
    ),
  },
  { case: 'carriage return line endings', markdown: '- a\r\n\r\n- b\r\n\r\n> q\r\nlazy\r\n\r\n<!--\r\n\r\n-->\r\nend' },
];
