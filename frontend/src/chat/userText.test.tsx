import { render, screen } from '@testing-library/react';
import { I18nextProvider } from 'react-i18next';
import { describe, expect, it } from 'vitest';
import { createI18n } from '../i18n/setup';
import { MessageItem } from './MessageItem';
import { userBlocks, type UserBlock } from './userBlocks';

const text = (value: string): UserBlock => ({ kind: 'text', text: value });
const code = (value: string, language = ''): UserBlock => ({ kind: 'code', text: value, language });

describe('a user message cut where it holds code', () => {
  it.each<[string, string, UserBlock[]]>([
    ['plain lines keep their breaks', 'first line\nsecond line', [text('first line\nsecond line')]],
    ['blank lines start a paragraph and stay with it', 'one\n\n\ntwo', [text('one'), text('\n\ntwo')]],
    ['a fenced block with its language', 'Why?\n```cpp\nint main() {\n  return 0;\n}\n```\nThanks', [text('Why?'), code('int main() {\n  return 0;\n}', 'cpp'), text('Thanks')]],
    ['a tilde fence left open runs to the end', 'see\n~~~\nx = 1\n\ny = 2', [text('see'), code('x = 1\n\ny = 2')]],
    ['a longer fence is closed only by one as long', '````\n```\ninner\n````', [code('```\ninner')]],
    ['indented code after a blank line; blank lines around code give way to its margins', 'Look:\n\n    def f():\n        return 1\n\nok?', [text('Look:'), code('def f():\n    return 1'), text('ok?')]],
    ['a tab indents code too', '\tgo run .', [code('go run .')]],
    ['an indented line inside a paragraph stays text', 'line one\n    continued', [text('line one\n    continued')]],
    ['other marks stay as typed', '*not bold* and `tick` and # hash', [text('*not bold* and `tick` and # hash')]],
  ])('%s', (_what, content, blocks) => {
    expect(userBlocks(content)).toEqual(blocks);
  });
});

describe('the user bubble', () => {
  it('draws code left to right in the monospace font and each paragraph in its own direction', () => {
    const content = 'لماذا لا يعمل هذا؟\n\n```python\nprint("hi")\n```\nThe end.';
    const { container } = render(
      <I18nextProvider i18n={createI18n('ar')}>
        <MessageItem message={{ role: 'user', content }} index={0} onFeedback={() => {}} />
      </I18nextProvider>,
    );
    const block = screen.getByText('print("hi")').closest('pre')!;
    expect([block.getAttribute('dir'), block.className.split(' ').includes('font-mono'), block.getAttribute('data-language')]).toEqual(['ltr', true, 'python']);
    const paragraphs = [...container.querySelectorAll('article > div > p')];
    expect(paragraphs.map((paragraph) => [paragraph.textContent, paragraph.getAttribute('dir')])).toEqual([
      ['لماذا لا يعمل هذا؟', 'auto'],
      ['The end.', 'auto'],
    ]);
    expect(container.textContent).not.toContain('```');
  });
});
