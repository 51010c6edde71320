import { describe, expect, it } from 'vitest';
import type { ChatThread, ConversationMessage } from '../domain';
import { ageGroup, buildThread, filterThreads, groupThreads, reopenThread, saveConversation } from './threads';

const HOUR = 3_600_000;
const NOW = 1_760_000_000_000;
const user = (content: string): ConversationMessage => ({ role: 'user', content });
const thread = (id: string, title: string, hoursAgo = 0, messages: ConversationMessage[] = [user(title)]): ChatThread => ({
  id,
  title,
  messages,
  createdAt: NOW - hoursAgo * HOUR,
  updatedAt: NOW - hoursAgo * HOUR,
});

describe('a saved thread', () => {
  it('is named by time and a random suffix, titled by the first prompt cut at 60 characters', () => {
    const messages: ConversationMessage[] = [
      { role: 'system', content: 'Connected' },
      user(`${'é'.repeat(59)}🚀 and forty more characters after the cut....`),
      { role: 'assistant', content: 'ok', queryId: 'q', streaming: false },
    ];
    const saved = buildThread(messages, NOW, () => 0.123456789);
    expect(saved).toEqual({ id: `thread-${NOW}-${(0.123456789).toString(36).slice(2, 8)}`, title: `${'é'.repeat(59)}🚀`, messages, createdAt: NOW, updatedAt: NOW });
    expect(saved.id).toMatch(/^thread-\d+-[0-9a-z]{1,6}$/);
    expect(Object.keys(saved)).toEqual(['id', 'title', 'messages', 'createdAt', 'updatedAt']);
    expect(buildThread([{ role: 'system', content: 'x' }], NOW).title).toBe('New Chat');
  });

  it('is saved first on New Chat, and nothing is saved for an empty conversation', () => {
    const older = [thread('t-old', 'old')];
    expect(saveConversation(older, [], NOW)).toEqual(older);
    expect(saveConversation(older, [user('new')], NOW).map((entry) => entry.title)).toEqual(['new', 'old']);
  });

  it.each([
    { case: 'with an empty conversation open', open: [], threads: ['B', 'C'] },
    { case: 'with conversation A open', open: [user('A')], threads: ['A', 'C'] },
  ])('reopened $case leaves the list and becomes the conversation', ({ open, threads }) => {
    const b = thread('t-b', 'B', 1, [user('B'), { role: 'assistant', content: 'b!' }]);
    const result = reopenThread([b, thread('t-c', 'C')], open, b, NOW);
    expect(result.threads.map((entry) => entry.title)).toEqual(threads.filter((title) => title !== 'B'));
    expect(result.messages).toEqual(b.messages);
  });
});

describe('the sidebar list', () => {
  it.each([
    { hoursAgo: 0, group: 'today' },
    { hoursAgo: 23.9, group: 'today' },
    { hoursAgo: 24, group: 'yesterday' },
    { hoursAgo: 36, group: 'yesterday' },
    { hoursAgo: 48, group: 'thisWeek' },
    { hoursAgo: 6 * 24, group: 'thisWeek' },
    { hoursAgo: 7 * 24, group: 'older' },
    { hoursAgo: 8 * 24, group: 'older' },
  ])('puts a thread saved $hoursAgo hours ago under $group', ({ hoursAgo, group }) => {
    expect(ageGroup(NOW - hoursAgo * HOUR, NOW)).toBe(group);
  });

  it('groups in a fixed order, leaves out empty groups and keeps the list order within one', () => {
    const list = [thread('1', 'old one', 200), thread('2', 'new', 1), thread('3', 'old two', 300), thread('4', 'newer', 2)];
    expect(groupThreads(list, NOW).map(({ group, threads }) => [group, threads.map((entry) => entry.id)])).toEqual([
      ['today', ['2', '4']],
      ['older', ['1', '3']],
    ]);
  });

  it('filters by title ignoring case; a blank search keeps everything', () => {
    const list = [thread('1', 'Fix the Parser'), thread('2', 'parsing dates'), thread('3', 'CSS grid')];
    expect(filterThreads(list, 'PARS').map((entry) => entry.id)).toEqual(['1', '2']);
    expect(filterThreads(list, '   ')).toEqual(list);
  });
});
