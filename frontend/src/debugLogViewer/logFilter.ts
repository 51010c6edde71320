// The viewer's filter: everything, or the entries of one type.
import type { DebugEntry, DebugEntryType } from '../debugLog';

export type LogFilter = 'all' | DebugEntryType;

/** The drop-down's choices in their order, with the text keys and English words they show. */
export const LOG_FILTERS: readonly { value: LogFilter; key: string; label: string }[] = [
  { value: 'all', key: 'debug.filterAll', label: 'All' },
  { value: 'request', key: 'debug.filterRequests', label: 'Requests' },
  { value: 'response', key: 'debug.filterResponses', label: 'Responses' },
  { value: 'error', key: 'debug.filterErrors', label: 'Errors' },
  { value: 'info', key: 'debug.filterInfo', label: 'Info' },
];

export function filterEntries(entries: readonly DebugEntry[], filter: LogFilter): readonly DebugEntry[] {
  return filter === 'all' ? entries : entries.filter((entry) => entry.type === filter);
}

/** Each type's badge colour; a type the log does not know yet is grey. */
export function badgeColour(type: string): string {
  const colours: Record<string, string> = { request: '#60a5fa', response: '#34d399', error: '#f87171', info: '#a78bfa' };
  return colours[type] ?? '#94a3b8';
}
