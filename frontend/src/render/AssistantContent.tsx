// What an assistant bubble holds: the answer cut into markdown blocks, so that while a reply
// streams only its growing last block is parsed and drawn again. Finished blocks are drawn in
// groups that never change again, and off screen the browser skips their layout and paint
// ("md-block-done"), so the work per update does not grow with the reply.
import { memo, useRef } from 'react';
import { extendBlocks, type Block, type Blocks } from './blocks';
import { Markdown, warmMarkdown } from './Markdown';

/** Finished blocks per group: one element per group for React to compare and the browser to track. */
export const GROUP_SIZE = 16;

const FinishedGroup = memo(
  function FinishedGroup({ blocks }: { blocks: Block[] }) {
    return (
      <div className="md-block-done">
        {blocks.map((block) => (
          <div key={block.start} className="md-block">
            <Markdown text={block.text} />
          </div>
        ))}
      </div>
    );
  },
  // Finished blocks keep their objects while the reply grows, so identity is enough.
  (before, after) => before.blocks.length === after.blocks.length && before.blocks.every((block, index) => block === after.blocks[index]),
);

// What replies are made of: headings, emphasis, lists, a link, code in the text, a table and a
// fenced block with a language.
const SAMPLE = [
  '## Retry with backoff',
  'Wrap **each** stage in a *bounded* loop and keep `attempt` below [the limit](#limit):',
  '- back off between attempts\n- log each failure once\n\n1. first\n2. second',
  '> Keep it idempotent.',
  '| step | tries |\n| --- | --- |\n| fetch | 3 |',
  '```ts\nasync function step(input: Input): Promise<void> {\n  for (let attempt = 0; attempt < 3; attempt += 1) await run(input, { attempt });\n}\n```',
].join('\n\n');

/**
 * Runs the markdown steps once on a sample reply: their code then runs for the first time here
 * rather than in the first conversation opened or reply streamed. Nothing is drawn or fetched, so
 * nothing is left waiting on the page.
 */
export function warmUp(): void {
  if (typeof document === 'undefined') return;
  warmMarkdown(SAMPLE);
}

export default function AssistantContent({ body, streaming }: { body: string; streaming: boolean }) {
  const previous = useRef<Blocks | null>(null);
  const split = extendBlocks(previous.current, body, !streaming);
  previous.current = split;
  const { blocks } = split;

  // A link reference or footnote definition serves the whole reply, before and after it: such a
  // reply is drawn whole once done. While it streams it is still drawn block by block, so the work
  // per piece stays flat; references resolve, and footnotes gather, when the reply is complete.
  if (!streaming && blocks.some((block) => block.defines)) return <Markdown text={body} />;
  const finished = streaming ? blocks.slice(0, -1) : blocks;
  const groups: Block[][] = [];
  for (let start = 0; start < finished.length; start += GROUP_SIZE) groups.push(finished.slice(start, start + GROUP_SIZE));
  const tail = streaming ? blocks[blocks.length - 1] : undefined;
  return (
    <>
      {groups.map((group) => (
        <FinishedGroup key={group[0].start} blocks={group} />
      ))}
      {tail && (
        <div key={tail.start} className="md-block">
          <Markdown text={tail.text} growing />
        </div>
      )}
    </>
  );
}
