// Draws a reply the two ways the page can: grown piece by piece through the streaming bubble and
// then finished, or at once through the markdown renderer. Both come back as the list of top-level
// nodes they draw, so that they can be compared. The bubble's own wrappers around blocks are left
// out, and so is the whitespace the renderer puts between blocks: it draws nothing.
import { render } from '@testing-library/react';
import AssistantContent from './AssistantContent';
import { Markdown } from './Markdown';

const WRAPPERS = new Set(['md-block', 'md-block-done']);

function unwrapped(nodes: Iterable<ChildNode>): ChildNode[] {
  return [...nodes].flatMap((node) =>
    node instanceof HTMLElement && node.tagName === 'DIV' && WRAPPERS.has(node.className) ? unwrapped(node.childNodes) : [node],
  );
}

function serialised(nodes: ChildNode[]): string[] {
  return nodes
    .filter((node) => !(node.nodeType === Node.TEXT_NODE && node.textContent!.trim() === ''))
    .map((node) => (node instanceof Element ? node.outerHTML : `#text ${JSON.stringify(node.textContent)}`));
}

/** The top-level nodes drawn once `pieces` arrived one after another and the reply finished. */
export function drawnStreamed(pieces: string[]): string[] {
  const view = render(<AssistantContent body="" streaming />);
  let body = '';
  for (const piece of pieces) {
    body += piece;
    view.rerender(<AssistantContent body={body} streaming />);
  }
  view.rerender(<AssistantContent body={body} streaming={false} />);
  const nodes = serialised(unwrapped(view.container.childNodes));
  view.unmount();
  return nodes;
}

/** The top-level nodes drawn for `text` rendered at once. */
export function drawnWhole(text: string): string[] {
  const view = render(<Markdown text={text} />);
  const nodes = serialised(unwrapped(view.container.childNodes));
  view.unmount();
  return nodes;
}
