// The sidebar's groups by age: a conversation belongs to the first group whose bound its age is
// below, counted from its last change.
export type AgeGroup = 'today' | 'yesterday' | 'thisWeek' | 'older';

const DAY_MS = 86_400_000;

export function ageGroup(updatedAt: number, now: number): AgeGroup {
  const age = now - updatedAt;
  if (age < DAY_MS) return 'today';
  if (age < 2 * DAY_MS) return 'yesterday';
  if (age < 7 * DAY_MS) return 'thisWeek';
  return 'older';
}

/** Each group's heading: its key and English text. */
export const GROUP_TEXT: Record<AgeGroup, [string, string]> = {
  today: ['history.today', 'Today'],
  yesterday: ['history.yesterday', 'Yesterday'],
  thisWeek: ['history.thisWeek', 'This Week'],
  older: ['history.older', 'Older'],
};
