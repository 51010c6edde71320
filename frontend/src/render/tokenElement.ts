// One coloured piece of a code block as a React element: what the highlighter's own element
// builder makes, key for key and style for style, without its cost. The builder gathers every
// class name of the whole theme again for each piece, and merges the piece's style afresh from
// every ordering of its class names; a long conversation builds tens of thousands of pieces while
// it scrolls. Here both are worked out once per theme and per set of class names.
import { createElement, type CSSProperties, type ReactNode } from 'react';

type Stylesheet = Record<string, CSSProperties>;

/** A node of the highlighter's tree: text, or an element with class names and children. */
export interface TokenNode {
  type: string;
  tagName?: string;
  value?: string | number;
  properties?: { className?: string[]; style?: CSSProperties; [name: string]: unknown };
  children?: TokenNode[];
}

interface ThemeFacts {
  /** Every class name some selector of the theme names. */
  themed: Set<string>;
  /** The style of a piece, by its class names joined with dots. */
  styles: Map<string, CSSProperties>;
}

const facts = new WeakMap<Stylesheet, ThemeFacts>();

function factsOf(stylesheet: Stylesheet): ThemeFacts {
  let known = facts.get(stylesheet);
  if (!known) {
    const themed = new Set<string>();
    for (const selector of Object.keys(stylesheet)) for (const name of selector.split('.')) themed.add(name);
    known = { themed, styles: new Map() };
    facts.set(stylesheet, known);
  }
  return known;
}

/**
 * Every arrangement of every non-empty subset of `names`, joined with dots, shortest first and in
 * the builder's order: each is a selector whose style is laid over the ones before it.
 */
export function arrangements(names: readonly string[]): string[] {
  if (names.length <= 1) return [...names];
  // The builder takes at most four class names into account.
  const used = names.slice(0, 4);
  const found: string[] = [];
  for (let size = 1; size <= used.length; size += 1) {
    const build = (chosen: number[]) => {
      if (chosen.length === size) {
        found.push(chosen.map((at) => used[at]).join('.'));
        return;
      }
      for (let at = 0; at < used.length; at += 1) if (!chosen.includes(at)) build([...chosen, at]);
    };
    build([]);
  }
  return found;
}

/** The theme's style for a piece with these class names ('token' aside), merged once. */
function themeStyle(stylesheet: Stylesheet, known: ThemeFacts, classNames: readonly string[]): CSSProperties {
  const names = classNames.filter((name) => name !== 'token');
  const key = names.join('.');
  let style = known.styles.get(key);
  if (!style) {
    style = {};
    for (const selector of arrangements(names)) Object.assign(style, stylesheet[selector]);
    known.styles.set(key, style);
  }
  return style;
}

/** The element for `node` (a string for text), keyed `key`, coloured by `stylesheet` inline or by class. */
export function tokenElement(node: TokenNode, stylesheet: Stylesheet, useInlineStyles: boolean, key: string): ReactNode {
  if (node.type === 'text') return node.value as ReactNode;
  if (!node.tagName) return undefined;
  const properties = node.properties ?? {};
  const classNames = properties.className ?? [];
  let props: Record<string, unknown>;
  if (!useInlineStyles) {
    props = { ...properties, className: classNames.join(' ') };
  } else {
    const known = factsOf(stylesheet);
    const kept = properties.className && [
      ...(classNames.includes('token') ? ['token'] : []),
      ...classNames.filter((name) => !known.themed.has(name)),
    ];
    const style = themeStyle(stylesheet, known, classNames);
    props = {
      ...properties,
      className: kept?.join(' ') || undefined,
      // A piece with a style of its own gets a merged copy; the others share the theme's.
      style: properties.style ? { ...properties.style, ...style } : style,
    };
  }
  // Children are keyed as the builder keys them: its counter stands at 1 for each element's own.
  const children = (node.children ?? []).map((child, index) => tokenElement(child, stylesheet, useInlineStyles, `code-segment-1-${index}`));
  return createElement(node.tagName, { key, ...props }, children);
}
