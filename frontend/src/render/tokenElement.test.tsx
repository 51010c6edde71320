import { renderToStaticMarkup } from 'react-dom/server';
import createElement from 'react-syntax-highlighter/dist/esm/create-element';
import theme from 'react-syntax-highlighter/dist/esm/styles/prism/vsc-dark-plus';
import { describe, expect, it } from 'vitest';
import { arrangements, tokenElement, type TokenNode } from './tokenElement';

const span = (className: string[], children: TokenNode[], style?: Record<string, string>): TokenNode => ({
  type: 'element',
  tagName: 'span',
  properties: style ? { className, style } : { className },
  children,
});
const text = (value: string): TokenNode => ({ type: 'text', value });

// Pieces as the highlighter hands them over: one class or several, names the theme styles and
// names it does not, order that matters (a later selector wins), a style of the piece's own,
// nesting, and more class names than the builder looks at.
const stylesheet = {
  ...theme,
  'keyword.control': { color: 'rgb(1, 2, 3)' },
  'control.keyword': { fontStyle: 'italic' },
  'builtin.class-name.keyword': { textDecoration: 'underline' },
} as Record<string, React.CSSProperties>;
const NODES: Array<[string, TokenNode]> = [
  ['text', text('plain')],
  ['one class', span(['token', 'keyword'], [text('def')])],
  ['two classes with a selector each way', span(['token', 'keyword', 'control'], [text('if')])],
  ['three classes', span(['token', 'class-name', 'builtin', 'keyword'], [text('int')])],
  ['a class the theme lacks', span(['token', 'made-up', 'string'], [text('"x"')])],
  ['no token class', span(['punctuation'], [text(';')])],
  ['a style of its own', span(['token', 'comment'], [text('// x')], { color: 'red', fontWeight: 'bold' })],
  ['nested pieces', span(['token', 'template-string'], [span(['token', 'string'], [text('`a')]), span(['token', 'interpolation'], [text('${b}')])])],
  ['five classes', span(['token', 'a', 'b', 'keyword', 'control', 'extra'], [text('z')])],
];

describe('a code piece is built as the highlighter builds it', () => {
  it.each(NODES)('%s', (_, node) => {
    for (const inline of [true, false]) {
      const theirs = createElement({ node, stylesheet, useInlineStyles: inline, key: 'code-segment-3' } as never);
      const ours = tokenElement(node, stylesheet, inline, 'code-segment-3');
      expect(renderToStaticMarkup(<div>{ours}</div>)).toBe(renderToStaticMarkup(<div>{theirs}</div>));
      if (typeof theirs === 'object' && theirs !== null) expect((ours as { key: string }).key).toBe((theirs as { key: string }).key);
    }
  });

  it('lays selectors over each other shortest first, in the order of the class names', () => {
    expect(arrangements(['a', 'b'])).toEqual(['a', 'b', 'a.b', 'b.a']);
    expect(arrangements(['a', 'b', 'c'])).toHaveLength(15);
    expect(arrangements(['a', 'b', 'c', 'd', 'e'])).toHaveLength(64);
    expect(arrangements(['a', 'b', 'c']).slice(3, 9)).toEqual(['a.b', 'a.c', 'b.a', 'b.c', 'c.a', 'c.b']);
  });
});
