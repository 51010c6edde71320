// One piece of a reply drawn as GitHub-flavoured markdown, made safe by GitHub's allow-list:
// HTML written in the text is never interpreted, unsafe addresses are removed, ids get a prefix.
// Beyond that, an image from elsewhere waits for a click, and a link into our own page is text.
import { memo, type ReactNode } from 'react';
import ReactMarkdown, { type Components } from 'react-markdown';
import rehypeSanitize from 'rehype-sanitize';
import remarkGfm from 'remark-gfm';
import type { Element, ElementContent, Root } from 'hast';
import { codePieces } from '../directions/codeTokens';
import { CodeBlock, InlineCode } from './CodeBlock';
import { fencedLanguage } from './highlightLanguage';
import { RemoteImage } from './RemoteImage';
import { imageSource, linkTarget } from './replyAddresses';

/** The prefix the allow-list gives to every id and name (see the sanitiser's default schema). */
export const ID_PREFIX = 'user-content-';

/**
 * In-page links (footnote references and back references) point at ids before the allow-list
 * prefixes them; this points them at the prefixed ids, so they still land.
 */
function rehypeFragmentLinks() {
  const visit = (node: Root | Element) => {
    for (const child of node.children) {
      if (child.type !== 'element') continue;
      const href = child.properties?.href;
      if (child.tagName === 'a' && typeof href === 'string' && href.startsWith('#') && !href.startsWith(`#${ID_PREFIX}`)) {
        child.properties.href = `#${ID_PREFIX}${href.slice(1)}`;
      }
      visit(child);
    }
  };
  return (tree: Root) => visit(tree);
}

// Blocks that take their direction from their own first strong letter: an English paragraph in
// an Arabic reply keeps its full stop at its end, and the other way round.
const OWN_DIRECTION_BLOCKS = new Set(['p', 'h1', 'h2', 'h3', 'h4', 'h5', 'h6', 'blockquote', 'ul', 'ol', 'li', 'table', 'dl', 'dt', 'dd']);

/** Gives each block of text `dir="auto"`, after the allow-list, which does not keep the attribute. */
function rehypeOwnDirection() {
  const visit = (node: Root | Element) => {
    for (const child of node.children) {
      if (child.type !== 'element') continue;
      if (OWN_DIRECTION_BLOCKS.has(child.tagName)) child.properties = { ...child.properties, dir: 'auto' };
      visit(child);
    }
  };
  return (tree: Root) => visit(tree);
}

// Code spans and blocks run left to right already; their text is left as it is.
const CODE_ELEMENTS = new Set(['code', 'pre', 'bdi']);

/**
 * Wraps each code-like word of the running text ("C++", "src/main.cpp") in a left-to-right
 * isolate, so a right-to-left paragraph or heading keeps its letters in order.
 */
function rehypeIsolateCodeWords() {
  const visit = (node: Root | Element) => {
    node.children = node.children.flatMap((child): ElementContent[] => {
      if (child.type === 'element') {
        if (!CODE_ELEMENTS.has(child.tagName)) visit(child);
        return [child];
      }
      if (child.type !== 'text') return [child as ElementContent];
      const pieces = codePieces(child.value);
      if (!pieces.some((piece) => piece.code)) return [child];
      return pieces.map((piece): ElementContent =>
        piece.code
          ? { type: 'element', tagName: 'bdi', properties: { dir: 'ltr' }, children: [{ type: 'text', value: piece.text }] }
          : { type: 'text', value: piece.text },
      );
    }) as typeof node.children;
  };
  return (tree: Root) => visit(tree);
}

function textOf(children: ReactNode): string {
  if (typeof children === 'string') return children;
  if (Array.isArray(children)) return children.map(textOf).join('');
  return children === null || children === undefined || typeof children === 'boolean' ? '' : String(children);
}

function isFencedCode(node: Element | undefined): boolean {
  const first = node?.children.find((child) => child.type === 'element');
  if (!first || first.type !== 'element' || first.tagName !== 'code') return false;
  const classes = first.properties?.className;
  return fencedLanguage(Array.isArray(classes) ? classes.join(' ') : String(classes ?? '')) !== null;
}

const COMPONENTS: Components = {
  code({ className, children }) {
    const language = fencedLanguage(className);
    if (language === null) return <InlineCode>{children}</InlineCode>;
    return <CodeBlock language={language} value={textOf(children).replace(/\n$/, '')} />;
  },
  pre({ node, children }) {
    // A fenced block with a language draws its own box; any other stays preformatted text.
    if (isFencedCode(node)) return <>{children}</>;
    return (
      <pre dir="ltr" className="plain-pre">
        {children}
      </pre>
    );
  },
  img({ node: _node, src, ...rest }) {
    // No address left means the allow-list dropped it: nothing is fetched either way.
    if (typeof src !== 'string') return <img {...rest} />;
    const source = imageSource(src);
    if (source.kind === 'held') return <RemoteImage src={src} host={source.host} {...rest} />;
    return <img src={src} {...rest} />;
  },
  a({ node: _node, href, children, ...rest }) {
    // Following a relative link would load one of our own pages over the open conversation.
    if (typeof href === 'string' && linkTarget(href) === 'inert') return <>{children}</>;
    return (
      <a href={href} {...rest}>
        {children}
      </a>
    );
  },
};

const REMARK_PLUGINS = [remarkGfm];
// Footnote ids are left bare by the markdown step; the allow-list adds its prefix once.
const REMARK_REHYPE_OPTIONS = { clobberPrefix: '' };
const REHYPE_PLUGINS = [rehypeSanitize, rehypeFragmentLinks, rehypeOwnDirection, rehypeIsolateCodeWords];

/** What the markdown step makes of a text: the same for the same text, whoever asks. */
function format(text: string) {
  // The markdown step is a plain function of its options (no hooks), so its element tree can be
  // kept and handed to any number of places, now or later.
  return ReactMarkdown({
    skipHtml: true,
    remarkPlugins: REMARK_PLUGINS,
    remarkRehypeOptions: REMARK_REHYPE_OPTIONS,
    rehypePlugins: REHYPE_PLUGINS,
    components: COMPONENTS,
    children: text,
  });
}

/** Formats `text` and forgets it: the first run of the markdown code, done before anyone waits. */
export function warmMarkdown(text: string): void {
  format(text);
}

/** Finished pieces formatted lately, most recent last. */
const formatted = new Map<string, ReturnType<typeof format>>();
/** About a few long conversations' screens of pieces. */
export const FORMATTED_KEPT = 400;

/**
 * A finished piece's elements, formatted once: a long conversation scrolled back and forth, or
 * reopened, draws the same pieces again, and parsing them is most of the work of drawing them.
 */
function formattedOnce(text: string) {
  let elements = formatted.get(text);
  if (elements) formatted.delete(text);
  else elements = format(text);
  formatted.set(text, elements);
  if (formatted.size > FORMATTED_KEPT) formatted.delete(formatted.keys().next().value as string);
  return elements;
}

/**
 * `growing`: the piece is the end of a reply still streaming; it changes with every piece of the
 * stream, so keeping it would only push the finished pieces out.
 */
export const Markdown = memo(function Markdown({ text, growing = false }: { text: string; growing?: boolean }) {
  return growing ? format(text) : formattedOnce(text);
});
