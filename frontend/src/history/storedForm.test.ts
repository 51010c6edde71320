import { describe, expect, it } from 'vitest';
import type { ConversationMessage } from '../domain';
import { newConversationId } from './conversationId';
import { storedForm } from './storedForm';

describe('a message as the history stores it', () => {
  it.each<[string, ConversationMessage, boolean, object]>([
    ['a prompt', { role: 'user', content: 'Hi' }, false, { role: 'user', content: 'Hi', status: 'done' }],
    ['a finished reply', { role: 'assistant', content: 'Yo', queryId: 'q', streaming: false }, false, { role: 'assistant', content: 'Yo', queryId: 'q', status: 'done' }],
    ['a reply still streaming', { role: 'assistant', content: 'Y', queryId: 'q', streaming: true }, true, { role: 'assistant', content: 'Y', queryId: 'q', status: 'partial' }],
    ['a stopped reply', { role: 'assistant', content: 'Y', queryId: 'q', streaming: false, ending: 'stopped' }, false, { role: 'assistant', content: 'Y', queryId: 'q', status: 'stopped' }],
    ['a failed reply', { role: 'assistant', content: 'Y', queryId: 'q', streaming: false, ending: 'failed' }, false, { role: 'assistant', content: 'Y', queryId: 'q', status: 'failed' }],
  ])('keeps %s with its status', (_, message, partial, stored) => {
    expect(storedForm(message, partial)).toEqual(stored);
  });

  it('keeps the other versions of a turn as they read back: finished, without what lives only in this session', () => {
    const nested: ConversationMessage = { role: 'assistant', content: 'Old', queryId: 'q-2', versions: { others: [[{ role: 'assistant', content: 'Older', queryId: 'q-1', streaming: true }]], index: 1 } };
    const edited: ConversationMessage = {
      role: 'user',
      content: 'Now',
      versions: { others: [[{ role: 'user', content: 'Then' }, nested, { role: 'system', content: 'Failed', action: 'openClaudeKey' }]], index: 1 },
    };
    expect(storedForm(edited, false).versions).toEqual({
      others: [
        [
          { role: 'user', content: 'Then' },
          { role: 'assistant', content: 'Old', queryId: 'q-2', streaming: false, versions: { others: [[{ role: 'assistant', content: 'Older', queryId: 'q-1', streaming: false }]], index: 1 } },
          { role: 'system', content: 'Failed' },
        ],
      ],
      index: 1,
    });
  });
});

describe('a new conversation’s id', () => {
  it('is the time and up to six base-36 digits of a random fraction', () => {
    expect(newConversationId(1_760_000_000_000, () => 0.123456789)).toBe(`thread-1760000000000-${(0.123456789).toString(36).slice(2, 8)}`);
    expect(newConversationId()).toMatch(/^thread-\d+-[0-9a-z]{1,6}$/);
  });
});
