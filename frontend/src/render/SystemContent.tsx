// A system message written in markdown, drawn with the same sanitising renderer as replies. A
// module of its own so the chat can load it lazily, like the assistant's content.
import { Markdown } from './Markdown';
import './systemContent.css';

export default function SystemContent({ text }: { text: string }) {
  return (
    <div className="system-markdown">
      <Markdown text={text} />
    </div>
  );
}
