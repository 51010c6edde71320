import { describe, expect, it } from 'vitest';
import type { ConversationMessage } from '../domain';
import { lastCodeBlock } from './lastCodeBlock';

const user = (content: string): ConversationMessage => ({ role: 'user', content });
const reply = (content: string, streaming = false): ConversationMessage => ({ role: 'assistant', content, streaming });

describe('the last code block of a conversation', () => {
  it.each([
    { case: 'the last of several blocks', messages: [reply('```js\nfirst()\n```\ntext\n```py\nsecond()\n```\nafter')], code: 'second()' },
    {
      case: 'from the last reply that has one, a later reply without code passed over',
      messages: [reply('```sh\nold\n```'), user('q'), reply('```ts\nwanted\n```'), user('thanks'), reply('You are welcome.')],
      code: 'wanted',
    },
    { case: 'inside a list and a block quote, its indentation taken off', messages: [reply('- step\n\n  ```c\n  int x;\n  ```\n\n> ```\n> quoted\n> ```')], code: 'quoted' },
    { case: 'a tilde fence, and one with no language', messages: [reply('~~~\nplain\n~~~\n\n````md\n```\ninner\n```\n````')], code: '```\ninner\n```' },
    { case: 'an indented block is not a fenced one', messages: [reply('```go\nfenced\n```\n\n    indented')], code: 'fenced' },
    { case: 'inline code is not a block', messages: [reply('```rb\nblock\n```\nthen `inline`')], code: 'block' },
    { case: 'a fence a finished reply never closed runs to its end', messages: [reply('```py\nline 1\nline 2')], code: 'line 1\nline 2' },
    { case: 'code in the reasoning is not the answer', messages: [reply('```a\nanswer\n```'), reply('<thinking>```b\nthought\n```</thinking>No code here.')], code: 'answer' },
    { case: 'the reply still being written is passed over', messages: [reply('```a\ndone\n```'), reply('```b\nhalf', true)], code: 'done' },
    { case: 'code a person wrote is not a reply', messages: [user('```js\nmine\n```'), reply('Looks fine.')], code: null },
    { case: 'no reply at all', messages: [], code: null },
  ])('$case', ({ messages, code }) => {
    expect(lastCodeBlock(messages)).toBe(code);
  });
});
