import { render, waitFor } from '@testing-library/react';
import { I18nextProvider } from 'react-i18next';
import SyntaxHighlighter from 'react-syntax-highlighter/dist/esm/prism-async-light';
import theme from 'react-syntax-highlighter/dist/esm/styles/prism/vsc-dark-plus';
import { describe, expect, it } from 'vitest';
import { createI18n } from '../i18n/setup';
import { CodeBlock } from './CodeBlock';
import { rowReusingRenderer } from './reusedRows';

const i18n = createI18n('en');

function codeBlock(language: string, value: string) {
  return (
    <I18nextProvider i18n={i18n}>
      <CodeBlock language={language} value={value} />
    </I18nextProvider>
  );
}

const codeOf = (root: HTMLElement) => root.querySelector('pre code')!;

/** Waits until the block is coloured, so that its grammar has arrived. */
async function highlighted(root: HTMLElement) {
  await waitFor(() => expect(codeOf(root).querySelector('span.token')).not.toBeNull(), { timeout: 5000 });
}

/** Every prefix of `text` that ends a line, and `text` itself: how a block grows while it streams. */
function growing(text: string): string[] {
  const lines = text.split('\n');
  return lines.map((_, index) => lines.slice(0, index + 1).join('\n'));
}

// A string opened on one line and closed lines later colours the lines between differently once
// it closes; a comment marker inside a string is no comment.
const CASES = [
  {
    case: 'python whose string spans lines',
    language: 'python',
    coloured: true,
    code: 'def run(items):\n    note = """first\n    # not a comment\n    last"""\n    return [item * 2 for item in items]  # doubled',
  },
  {
    case: 'typescript whose template spans lines',
    language: 'ts',
    coloured: true,
    code: 'const x: number = 1;\nconst y = `a ${x}\n// inside\n`;\nexport function f() {\n  return y; // end\n}',
  },
  { case: 'a language the highlighter lacks', language: 'nosuchlanguage', coloured: false, code: 'plain <b>text</b>\n  kept as it is' },
];

describe('an open code block grows row by row', () => {
  it.each(CASES)('$case: grown line by line, it ends as the block drawn at once', async ({ language, code, coloured }) => {
    const whole = render(codeBlock(language, code));
    if (coloured) await highlighted(whole.container);
    const grown = render(codeBlock(language, ''));
    for (const value of growing(code)) grown.rerender(codeBlock(language, value));
    expect(codeOf(grown.container).innerHTML).toBe(codeOf(whole.container).innerHTML);
  });

  it("draws what the highlighter's own renderer draws", async () => {
    const { language, code } = CASES[0];
    const ours = render(<SyntaxHighlighter language={language} style={theme} renderer={rowReusingRenderer()} wrapLines={false}>{code}</SyntaxHighlighter>);
    await highlighted(ours.container);
    const own = render(<SyntaxHighlighter language={language} style={theme}>{code}</SyntaxHighlighter>);
    await highlighted(own.container);
    expect(ours.container.innerHTML).toBe(own.container.innerHTML);
    expect(codeOf(ours.container).querySelectorAll('span.token').length).toBeGreaterThan(10);
  });

  it('hands back the element it drew before for every row that reads the same', () => {
    const token = (kind: string, value: string) => ({
      type: 'element' as const,
      tagName: 'span' as const,
      properties: { className: ['token', kind] },
      children: [{ type: 'text' as const, value }],
    });
    const text = (value: string) => ({ type: 'text' as const, value });
    const renderer = rowReusingRenderer();
    const draw = (rows: Parameters<typeof renderer>[0]['rows'], stylesheet = theme) =>
      renderer({ rows, stylesheet, useInlineStyles: true }) as unknown[];

    const before = draw([token('keyword', 'def'), text(' run'), token('punctuation', '(')]);
    // Rows arrive as new objects on every render: what counts is what they hold.
    const after = draw([token('keyword', 'def'), text(' run'), token('punctuation', ')'), text('\n')]);
    expect(after[0]).toBe(before[0]);
    expect(after[1]).toBe(before[1]);
    expect(after[2]).not.toBe(before[2]);
    expect(after).toHaveLength(4);
    // Another theme colours every row anew.
    const recoloured = draw([token('keyword', 'def'), text(' run'), token('punctuation', ')'), text('\n')], { ...theme });
    expect(recoloured[0]).not.toBe(after[0]);
    expect(recoloured[0]).toEqual(after[0]);
  });
});
