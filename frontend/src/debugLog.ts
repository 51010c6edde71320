// The page's own debug log: in memory only, newest last, bounded.

export type DebugEntryType = 'request' | 'response' | 'error' | 'info';

export interface DebugEntry {
  type: DebugEntryType;
  message: string;
  data?: unknown;
  /** Milliseconds since the epoch, taken when the entry is added. */
  timestamp: number;
}

/** How many older entries survive each append; the log therefore holds at most one more. */
export const DEBUG_LOG_KEEP = 200;

export function appendDebugEntry(
  log: readonly DebugEntry[],
  entry: { type: DebugEntryType; message: string; data?: unknown },
  now: number = Date.now(),
): DebugEntry[] {
  const kept = log.slice(-DEBUG_LOG_KEEP);
  const added: DebugEntry = { type: entry.type, message: entry.message, timestamp: now };
  if (entry.data !== undefined) added.data = entry.data;
  return [...kept, added];
}
