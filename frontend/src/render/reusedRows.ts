// The highlighter draws a code block as a flat row of coloured pieces and builds every piece
// afresh on each render, looking each one's colours up in the whole theme. While a reply streams,
// its open code block renders once per piece of the stream, yet only its last lines change. This
// renderer builds a piece only when it differs from the piece drawn at the same place last time
// and hands React the very element it drew before otherwise, so React leaves that part of the DOM
// alone. What it builds is what the highlighter's own renderer builds, key for key (tokenElement).
import type { ReactNode } from 'react';
import type { SyntaxHighlighterProps } from 'react-syntax-highlighter';
import { tokenElement, type TokenNode } from './tokenElement';

type Renderer = NonNullable<SyntaxHighlighterProps['renderer']>;
type RendererProps = Parameters<Renderer>[0];

interface DrawnRow {
  node: unknown;
  /** Everything the row's element is built from, as text; worked out when first compared. */
  signature?: string;
  element: ReactNode;
}

function signatureOf(row: DrawnRow): string {
  row.signature ??= JSON.stringify(row.node);
  return row.signature;
}

/** A renderer for one code block; it remembers that block's rows between renders. */
export function rowReusingRenderer(): Renderer {
  let stylesheet: RendererProps['stylesheet'] | null = null;
  let inlineStyles = true;
  let drawn: DrawnRow[] = [];
  return ({ rows, stylesheet: sheet, useInlineStyles }: RendererProps) => {
    // Another theme colours every row differently.
    if (sheet !== stylesheet || useInlineStyles !== inlineStyles) {
      stylesheet = sheet;
      inlineStyles = useInlineStyles;
      drawn = [];
    }
    const before = drawn;
    drawn = rows.map((node, index): DrawnRow => {
      const previous = before[index];
      const row: DrawnRow = { node, element: null };
      // A block drawn once, as most are, is never compared, so its rows are never written out.
      if (previous !== undefined && signatureOf(previous) === signatureOf(row)) return previous;
      // The highlighter's default renderer names each row by its place in the same way.
      row.element = tokenElement(node as TokenNode, sheet, useInlineStyles, `code-segment-${index}`);
      return row;
    });
    return drawn.map((row) => row.element);
  };
}
