import { describe, expect, it } from 'vitest';
import { extendBlocks, splitBlocks, type Blocks } from './blocks';

const texts = (split: Blocks) => split.blocks.map((block) => block.text);

describe('cutting a reply into blocks', () => {
  it.each([
    { case: 'paragraphs at blank lines', input: 'one\n\ntwo\n\n\nthree', blocks: ['one\n\n', 'two\n\n\n', 'three'] },
    { case: 'nothing inside a fence', input: 'a\n\n```js\nx\n\n\ny\n```\n\nb', blocks: ['a\n\n', '```js\nx\n\n\ny\n```\n\n', 'b'] },
    { case: 'nothing inside a tilde fence closed by a longer one', input: '~~~\n\n```\n\n~~~~\n\nz', blocks: ['~~~\n\n```\n\n~~~~\n\n', 'z'] },
    { case: 'an open fence runs to the end', input: 'a\n\n```\ncode\n\nmore', blocks: ['a\n\n', '```\ncode\n\nmore'] },
    { case: 'a list runs on across blank lines to its next item', input: '1. item\n\n   more of it\n\n2. next\n\nafter', blocks: ['1. item\n\n   more of it\n\n2. next\n\n', 'after'] },
    { case: 'a loose list stays one block', input: '- a\n\n- b', blocks: ['- a\n\n- b'] },
    { case: 'an HTML comment runs on across blank lines', input: '<!-- a\n\nb -->\n\nc', blocks: ['<!-- a\n\nb -->\n\n', 'c'] },
    { case: 'a block quote runs on across a quoted blank line', input: '> a\n>\n> b\n\nc', blocks: ['> a\n>\n> b\n\n', 'c'] },
    { case: 'a lazy line stays in its block quote', input: '> a\nb\n\nc', blocks: ['> a\nb\n\n', 'c'] },
    { case: 'an underline makes the lines above a heading', input: 'a\nb\n===\ntext', blocks: ['a\nb\n===\n', 'text'] },
    { case: 'blocks that follow without a blank line', input: '# Title\ntext\n- item\n***', blocks: ['# Title\n', 'text\n', '- item\n', '***'] },
    { case: 'leading blank lines stay with the first block', input: '\n\nfirst', blocks: ['\n\nfirst'] },
  ])('$case', ({ input, blocks }) => {
    const split = splitBlocks(input);
    expect(texts(split)).toEqual(blocks);
    expect(split.blocks.map((block) => block.start)).toEqual(blocks.map((_, index) => blocks.slice(0, index).join('').length));
  });

  // While a reply grows, its last line may be the start of a line that reads otherwise once whole.
  it.each([
    { case: 'a dash that may become a lazy line of the quote', input: 'x\n\n> a\n-', growing: ['x\n\n', '> a\n-'], complete: ['x\n\n', '> a\n', '-'] },
    { case: 'a delimiter row that may not fit its head', input: 'x\n| a |\n| -', growing: ['x\n| a |\n| -'], complete: ['x\n', '| a |\n| -'] },
  ])('no cut at a line still arriving: $case', ({ input, growing, complete }) => {
    expect(texts(splitBlocks(input, false))).toEqual(growing);
    expect(texts(splitBlocks(input, true))).toEqual(complete);
  });

  it('grown piece by piece, gives the same blocks as cut at once and keeps finished blocks as they were', () => {
    const reply = [
      '# Title\n\nIntro with `code`.\n\n',
      '```python\ndef f():\n\n    return 1\n```\n\n',
      '- a\n- b\n\n  continued\n\n',
      '~~~\nraw\n~~~\n\n<!--\n\nhidden\n-->\nThe end.',
    ].join('');
    let previous: Blocks | null = null;
    for (let length = 1; length <= reply.length; length += 1) {
      const text = reply.slice(0, length);
      const split = extendBlocks(previous, text, false);
      expect(texts(split)).toEqual(texts(splitBlocks(text, false)));
      if (previous) {
        // Every block but the last was finished already: the very same objects come back.
        const finished = previous.blocks.slice(0, -1);
        finished.forEach((block, index) => expect(split.blocks[index]).toBe(block));
      }
      previous = split;
    }
    const done = extendBlocks(previous, reply, true);
    expect(texts(done)).toEqual([
      '# Title\n\n',
      'Intro with `code`.\n\n',
      '```python\ndef f():\n\n    return 1\n```\n\n',
      '- a\n- b\n\n  continued\n\n',
      '~~~\nraw\n~~~\n\n',
      '<!--\n\nhidden\n-->\n',
      'The end.',
    ]);
    expect(extendBlocks(done, reply, true)).toBe(done);
  });

  // Lines inside an open fence are taken without parsing unless they might close it.
  it.each([
    { case: 'lines that look like fences but close nothing', reply: '```\na\n``` info\n  ``\n\t```\n````\n\nafter\n' },
    { case: 'a tilde fence around backtick fences', reply: '~~~~\n```\n~~~\n  ~~~~~  \ntext\n\n```js\nx\n```\n' },
    { case: 'an indented opening, closed by an indented fence', reply: '   ```js\n  x\n   ```\ny\n\n- item\n' },
    { case: 'blank lines inside and after a fence', reply: 'p\n\n```\nx\n\n\ny\n```\n\n\nnext\n' },
    { case: 'Windows line endings', reply: '```\r\nx\r\n```\r\n\r\nafter\r\n```\r\nopen\r\n' },
    { case: 'a fence that never closes', reply: 'intro\n\n```python\ndef f():\n\n    return 1\n\n' },
  ])('grown piece by piece through fences, gives the same blocks as cut at once: $case', ({ reply }) => {
    for (const size of [1, 3, 7]) {
      let previous: Blocks | null = null;
      for (let length = size; length < reply.length + size; length += size) {
        const text = reply.slice(0, length);
        previous = extendBlocks(previous, text, false);
        expect({ size, text, blocks: texts(previous) }).toEqual({ size, text, blocks: texts(splitBlocks(text, false)) });
      }
      expect(texts(extendBlocks(previous, reply, true))).toEqual(texts(splitBlocks(reply, true)));
    }
  });

  it.each([
    { case: 'an open backtick fence', input: 'a\n\n```py\nx = 1\n', fence: { character: '`', length: 3 } },
    { case: 'an open tilde fence with a shorter line inside', input: '~~~~\n~~~\n', fence: { character: '~', length: 4 } },
    { case: 'a closed fence', input: '```\nx\n```\n', fence: undefined },
    { case: 'a closed fence and a blank line', input: '```\nx\n```\n\n', fence: undefined },
    { case: 'indented code', input: '    ```\n', fence: undefined },
  ])('knows a growing reply ends in an open fence: $case', ({ input, fence }) => {
    expect(splitBlocks(input, false).blocks.at(-1)?.fence).toEqual(fence);
    expect(splitBlocks(input, true).blocks.at(-1)?.fence).toBeUndefined();
  });

  it('starts again when the text was replaced rather than grown', () => {
    const first = splitBlocks('a\n\nb', false);
    // The unfinished last line joins the block before it until it is whole.
    expect(texts(extendBlocks(first, 'x\n\ny\n\nz', false))).toEqual(['x\n\n', 'y\n\nz']);
  });

  it.each([
    { case: 'a link reference definition', input: 'use [a]\n\n[a]: /url\n\nend', defines: [false, true, false] },
    { case: 'a definition inside a block quote', input: 'x\n\n> [a]: /url', defines: [false, true] },
    { case: 'a footnote definition', input: 'x[^1]\n\n[^1]: note', defines: [false, true] },
    { case: 'brackets and a colon in code are no definition', input: '```\nb[1]: c\n```\n\n    [a]: /u', defines: [false, false] },
  ])('marks the blocks that hold $case', ({ input, defines }) => {
    expect(splitBlocks(input).blocks.map((block) => block.defines)).toEqual(defines);
  });
});
