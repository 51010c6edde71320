import { describe, expect, it } from 'vitest';
import type { ConversationMessage } from '../domain';
import { asJson, asMarkdown, asPlainText, exportFile } from './exportForms';

const streamed: ConversationMessage[] = [
  { role: 'system', content: 'Connected to Quorvex API (Smart AI routing)' },
  { role: 'user', content: 'Two lines\nplease' },
  { role: 'assistant', content: 'Here:\n\n- one\n- two', queryId: 'q-7', streaming: false },
];

describe('the export forms', () => {
  it.each([
    {
      name: 'an empty conversation',
      messages: [] as ConversationMessage[],
      text: '',
      markdown: '',
      json: '[]',
    },
    {
      name: 'one user message',
      messages: [{ role: 'user', content: 'Hello there' }] as ConversationMessage[],
      text: '[You]\nHello there',
      markdown: '**You**\n\nHello there',
      json: '[\n  {\n    "role": "user",\n    "content": "Hello there"\n  }\n]',
    },
    {
      name: 'a streamed reply after a system note',
      messages: streamed,
      text: '[System]\nConnected to Quorvex API (Smart AI routing)\n\n[You]\nTwo lines\nplease\n\n[AI]\nHere:\n\n- one\n- two',
      markdown:
        '**System**\n\nConnected to Quorvex API (Smart AI routing)\n\n---\n\n**You**\n\nTwo lines\nplease\n\n---\n\n**AI**\n\nHere:\n\n- one\n- two',
      json: [
        '[',
        '  {\n    "role": "system",\n    "content": "Connected to Quorvex API (Smart AI routing)"\n  },',
        '  {\n    "role": "user",\n    "content": "Two lines\\nplease"\n  },',
        '  {\n    "role": "assistant",\n    "content": "Here:\\n\\n- one\\n- two",\n    "queryId": "q-7",\n    "streaming": false\n  }',
        ']',
      ].join('\n'),
    },
  ])('$name', ({ messages, text, markdown, json }) => {
    expect(asPlainText(messages)).toBe(text);
    expect(asMarkdown(messages)).toBe(markdown);
    expect(asJson(messages)).toBe(json);
    expect(JSON.parse(asJson(messages))).toEqual(messages);
  });

  it('writes each message with its keys in the order it holds them', () => {
    const reordered = [{ streaming: false, content: 'Hi', queryId: 'q-1', role: 'assistant' }] as unknown as ConversationMessage[];
    expect(Object.keys(JSON.parse(asJson(reordered))[0])).toEqual(['streaming', 'content', 'queryId', 'role']);
  });

  it('carries only the version on screen of a turn that branched, as if it never had', () => {
    const earlier: ConversationMessage[] = [
      { role: 'user', content: 'Two lines, the first draft' },
      { role: 'assistant', content: 'An answer to the draft', queryId: 'q-3', streaming: false },
    ];
    const [note, prompt, reply] = streamed;
    const branched: ConversationMessage[] = [note, { ...prompt, versions: { others: [earlier], index: 1 } }, reply];
    for (const form of [asPlainText, asMarkdown, asJson]) {
      expect(form(branched)).toBe(form(streamed));
      expect(form(branched)).not.toContain('draft');
    }
  });

  it('labels a role it does not know as the system', () => {
    const odd = [{ role: 'tool', content: 'ran' }] as unknown as ConversationMessage[];
    expect(asPlainText(odd)).toBe('[System]\nran');
    expect(asMarkdown(odd)).toBe('**System**\n\nran');
  });

  it.each([
    ['json', 'quorvex-chat-1700000000123.json', 'application/json', asJson(streamed)],
    ['markdown', 'quorvex-chat-1700000000123.md', 'text/markdown', asMarkdown(streamed)],
  ] as const)('names a %s file by the moment and gives its media type', (kind, name, type, content) => {
    expect(exportFile(kind, streamed, 1_700_000_000_123)).toEqual({ name, type, content });
  });
});
