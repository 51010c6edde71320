// The sidebar's list as drawn: the conversations newest first, each age group headed by its name
// where it begins. Every entry has a fixed height, so only those in view need drawing.
import { ageGroup, type AgeGroup } from './ageGroups';
import type { ConversationSummary } from './historyCommands';

export const HEADER_HEIGHT = 32;
export const ROW_HEIGHT = 56;

export type SidebarEntry =
  | { kind: 'header'; group: AgeGroup; key: string }
  | { kind: 'row'; summary: ConversationSummary; key: string };

export function sidebarEntries(rows: readonly ConversationSummary[], now: number): SidebarEntry[] {
  const entries: SidebarEntry[] = [];
  let group: AgeGroup | null = null;
  for (const summary of rows) {
    const own = ageGroup(Number(summary.updated_at) || 0, now);
    if (own !== group) {
      group = own;
      entries.push({ kind: 'header', group, key: `group-${group}-${summary.id}` });
    }
    entries.push({ kind: 'row', summary, key: summary.id });
  }
  return entries;
}

export const entryHeight = (entry: SidebarEntry) => (entry.kind === 'header' ? HEADER_HEIGHT : ROW_HEIGHT);
