import { describe, expect, it } from 'vitest';
import { ageGroup } from './ageGroups';
import { sidebarEntries } from './sidebarEntries';

const HOUR = 3_600_000;
const NOW = 1_760_000_000_000;

describe('the sidebar’s age groups', () => {
  it.each([
    { hoursAgo: 0, group: 'today' },
    { hoursAgo: 23.9, group: 'today' },
    { hoursAgo: 24, group: 'yesterday' },
    { hoursAgo: 36, group: 'yesterday' },
    { hoursAgo: 48, group: 'thisWeek' },
    { hoursAgo: 6 * 24, group: 'thisWeek' },
    { hoursAgo: 7 * 24, group: 'older' },
    { hoursAgo: 8 * 24, group: 'older' },
  ])('puts a conversation changed $hoursAgo hours ago under $group', ({ hoursAgo, group }) => {
    expect(ageGroup(NOW - hoursAgo * HOUR, NOW)).toBe(group);
  });

  it('heads each group where it begins in the newest-first list, and leaves out empty ones', () => {
    const row = (id: string, hoursAgo: number) => ({ id, title: id, created_at: 0, updated_at: NOW - hoursAgo * HOUR, message_count: 2, provider: null, model: null });
    const entries = sidebarEntries([row('a', 1), row('b', 2), row('c', 200), row('d', 300)], NOW);
    expect(entries.map((entry) => (entry.kind === 'header' ? entry.group : entry.summary.id))).toEqual(['today', 'a', 'b', 'older', 'c', 'd']);
  });
});
