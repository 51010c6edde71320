import { describe, expect, it } from 'vitest';
import { extendBlocks, splitBlocks, type Block } from './blocks';

const texts = (blocks: Block[]) => blocks.map((block) => block.text);

describe('cutting a reply into blocks', () => {
  it.each([
    { case: 'paragraphs at blank lines', input: 'one\n\ntwo\n\n\nthree', blocks: ['one\n\n', 'two\n\n\n', 'three'] },
    { case: 'nothing inside a fence', input: 'a\n\n```js\nx\n\n\ny\n```\n\nb', blocks: ['a\n\n', '```js\nx\n\n\ny\n```\n\n', 'b'] },
    { case: 'nothing inside a tilde fence closed by a longer one', input: '~~~\n\n```\n\n~~~~\n\nz', blocks: ['~~~\n\n```\n\n~~~~\n\n', 'z'] },
    { case: 'an open fence runs to the end', input: 'a\n\n```\ncode\n\nmore', blocks: ['a\n\n', '```\ncode\n\nmore'] },
    { case: 'not before an indented continuation', input: '1. item\n\n   more of it\n\n2. next', blocks: ['1. item\n\n   more of it\n\n', '2. next'] },
    { case: 'leading blank lines stay with the first block', input: '\n\nfirst', blocks: ['\n\nfirst'] },
  ])('$case', ({ input, blocks }) => {
    const split = splitBlocks(input);
    expect(texts(split)).toEqual(blocks);
    expect(split.map((block) => block.start)).toEqual(blocks.map((_, index) => blocks.slice(0, index).join('').length));
  });

  it('grown piece by piece, gives the same blocks as cut at once and keeps finished blocks as they were', () => {
    const reply = [
      '# Title\n\nIntro with `code`.\n\n',
      '```python\ndef f():\n\n    return 1\n```\n\n',
      '- a\n- b\n\n  continued\n\n',
      '~~~\nraw\n~~~\n\nThe end.',
    ].join('');
    let previous: { text: string; blocks: Block[] } | null = null;
    for (let length = 1; length <= reply.length; length += 1) {
      const text = reply.slice(0, length);
      const blocks = extendBlocks(previous, text);
      expect(blocks).toEqual(splitBlocks(text));
      if (previous) {
        // Every block but the last was finished already: the very same objects come back.
        const finished = previous.blocks.slice(0, -1);
        finished.forEach((block, index) => expect(blocks[index]).toBe(block));
      }
      previous = { text, blocks };
    }
    expect(texts(previous!.blocks)).toEqual(['# Title\n\n', 'Intro with `code`.\n\n', '```python\ndef f():\n\n    return 1\n```\n\n', '- a\n- b\n\n  continued\n\n', '~~~\nraw\n~~~\n\n', 'The end.']);
  });

  it('starts again when the text was replaced rather than grown', () => {
    const first = splitBlocks('a\n\nb');
    expect(texts(extendBlocks({ text: 'a\n\nb', blocks: first }, 'x\n\ny\n\nz'))).toEqual(['x\n\n', 'y\n\n', 'z']);
  });
});
