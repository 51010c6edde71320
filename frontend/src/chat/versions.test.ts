import { describe, expect, it } from 'vitest';
import type { ConversationMessage } from '../domain';
import { regeneratableReply, showVersion, versionPlace, withEditedPrompt } from './versions';

const user = (content: string): ConversationMessage => ({ role: 'user', content });
const reply = (content: string): ConversationMessage => ({ role: 'assistant', content, queryId: `q-${content}`, streaming: false });
const texts = (messages: readonly ConversationMessage[]) => messages.map((message) => message.content);

describe('the versions of a turn', () => {
  it('keep their numbers as they are switched, edits add one at the end, and a later turn keeps its own', () => {
    const start = [user('a'), reply('A'), user('b'), reply('B')];
    // Two edits of the second prompt: three versions, the newest on screen.
    let messages = [...withEditedPrompt(start, 2, 'b2'), reply('B2')];
    messages = [...withEditedPrompt(messages, 2, 'b3'), reply('B3')];
    expect(versionPlace(messages[2])).toEqual({ shown: 3, count: 3 });
    expect(versionPlace(messages[0])).toBeNull();

    const cases: { target: number; shows: string[] }[] = [
      { target: 0, shows: ['a', 'A', 'b', 'B'] },
      { target: 1, shows: ['a', 'A', 'b2', 'B2'] },
      { target: 2, shows: ['a', 'A', 'b3', 'B3'] },
    ];
    for (const { target, shows } of cases) {
      const shown = showVersion(messages, 2, target);
      expect(texts(shown)).toEqual(shows);
      expect(versionPlace(shown[2])).toEqual({ shown: target + 1, count: 3 });
      // Back to the newest from there gives the same conversation.
      expect(texts(showVersion(shown, 2, 2))).toEqual(['a', 'A', 'b3', 'B3']);
    }

    // An edit of a later turn inside the first version stays with that version.
    const first = showVersion(messages, 2, 0);
    const inner = [...withEditedPrompt([...first, user('c'), reply('C')], 4, 'c2'), reply('C2')];
    const away = showVersion(inner, 2, 2);
    expect(texts(away)).toEqual(['a', 'A', 'b3', 'B3']);
    const back = showVersion(away, 2, 0);
    expect(texts(back)).toEqual(['a', 'A', 'b', 'B', 'c2', 'C2']);
    expect(versionPlace(back[4])).toEqual({ shown: 2, count: 2 });
  });

  it.each<[string, ConversationMessage[], number]>([
    ['the last reply', [user('a'), reply('A')], 1],
    ['a reply followed by a note', [user('a'), reply('A'), { role: 'system', content: 'stopped' }], 1],
    ['no reply after the last prompt', [user('a'), reply('A'), user('b')], -1],
    ['a reply without a prompt before it', [reply('hello')], -1],
    ['an empty conversation', [], -1],
  ])('may regenerate %s', (_, messages, at) => {
    expect(regeneratableReply(messages)).toBe(at);
  });
});
