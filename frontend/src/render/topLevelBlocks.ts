// The top-level blocks of a piece of markdown, read by the same parser and GitHub extensions that
// draw it (react-markdown with remark-gfm), so that where one block ends is decided exactly as
// the drawing decides it.
import type { RootContent } from 'mdast';
import { fromMarkdown } from 'mdast-util-from-markdown';
import { gfmFromMarkdown } from 'mdast-util-gfm';
import { gfm } from 'micromark-extension-gfm';

const EXTENSIONS = [gfm()];
const MDAST_EXTENSIONS = [gfmFromMarkdown()];

/** The top-level nodes of `markdown`, each with its position (offsets into `markdown`). */
export function topLevelBlocks(markdown: string): RootContent[] {
  return fromMarkdown(markdown, { extensions: EXTENSIONS, mdastExtensions: MDAST_EXTENSIONS }).children;
}
