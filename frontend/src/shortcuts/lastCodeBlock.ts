// The code block Ctrl+Shift+C copies: the last fenced block of the last reply that holds one,
// found by the same markdown parser and extensions that draw the reply, so the block copied is a
// block the person sees, with the text its own Copy button gives. This module is loaded on
// demand (see codeFinder.ts), as the parser is not part of the first script.
import type { Nodes } from 'mdast';
import { fromMarkdown } from 'mdast-util-from-markdown';
import { gfmFromMarkdown } from 'mdast-util-gfm';
import { gfm } from 'micromark-extension-gfm';
import type { ConversationMessage } from '../domain';
import { splitReasoning } from '../render/reasoning';

const EXTENSIONS = [gfm()];
const MDAST_EXTENSIONS = [gfmFromMarkdown()];
/** A fenced block's place starts at its fence; an indented block's at the spaces before its code. */
const FENCE = /^(`{3,}|~{3,})/;

/** The text of the fenced code blocks of `markdown`, in order, nested ones (in lists, quotes) included. */
export function fencedBlocks(markdown: string): string[] {
  const found: string[] = [];
  const visit = (node: Nodes) => {
    if (node.type === 'code') {
      if (FENCE.test(markdown.slice(node.position?.start.offset ?? 0))) found.push(node.value);
      return;
    }
    if ('children' in node) for (const child of node.children as Nodes[]) visit(child);
  };
  visit(fromMarkdown(markdown, { extensions: EXTENSIONS, mdastExtensions: MDAST_EXTENSIONS }));
  return found;
}

/**
 * The last fenced block of the last finished reply that has one; none when no reply has one. A
 * reply still being written is passed over: its last block may be only half there.
 */
export function lastCodeBlock(messages: readonly ConversationMessage[]): string | null {
  for (let index = messages.length - 1; index >= 0; index -= 1) {
    const message = messages[index];
    if (message.role !== 'assistant' || message.streaming) continue;
    const blocks = fencedBlocks(splitReasoning(message.content).body);
    if (blocks.length > 0) return blocks[blocks.length - 1];
  }
  return null;
}
