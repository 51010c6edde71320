// The user's own message in its bubble: line breaks as typed, each paragraph in its own direction
// with code-like words kept in order, and code drawn left to right in the monospace font.
import { CodeIsolated } from '../directions/CodeIsolated';
import { userBlocks } from './userBlocks';

export function UserText({ content }: { content: string }) {
  return (
    <>
      {userBlocks(content).map((block, index) =>
        block.kind === 'code' ? (
          <pre
            key={index}
            dir="ltr"
            data-language={block.language || undefined}
            className="user-code my-1.5 overflow-x-auto whitespace-pre rounded-lg bg-black/30 px-3 py-2 font-mono text-[0.85em] leading-snug first:mt-0 last:mb-0"
          >
            <code>{block.text}</code>
          </pre>
        ) : (
          <p key={index} dir="auto" className="whitespace-pre-wrap break-words">
            <CodeIsolated text={block.text} />
          </p>
        ),
      )}
    </>
  );
}
