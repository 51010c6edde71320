// What an assistant bubble holds: the answer cut into markdown blocks, so that while a reply
// streams only its growing last block is parsed and drawn again. Finished blocks are drawn in
// groups that never change again, and off screen the browser skips their layout and paint
// ("md-block-done"), so the work per update does not grow with the reply.
import { memo, useRef } from 'react';
import { extendBlocks, type Block } from './blocks';
import { Markdown } from './Markdown';

/** Footnotes and reference links tie distant blocks together; such a reply is drawn whole once done. */
const DEFINITION = /^ {0,3}\[[^\]\n]+\]:/m;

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

export default function AssistantContent({ body, streaming }: { body: string; streaming: boolean }) {
  const previous = useRef<{ text: string; blocks: Block[] } | null>(null);
  const blocks = extendBlocks(previous.current, body);
  previous.current = { text: body, blocks };

  if (!streaming && DEFINITION.test(body)) return <Markdown text={body} />;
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
          <Markdown text={tail.text} />
        </div>
      )}
    </>
  );
}
