import { describe, expect, it } from 'vitest';
import { appendDebugEntry, type DebugEntry } from './debugLog';

describe('the debug log', () => {
  it('keeps the newest 201 of 250 entries, newest last', () => {
    let log: DebugEntry[] = [];
    for (let n = 1; n <= 250; n += 1) log = appendDebugEntry(log, { type: 'info', message: `entry ${n}` }, n);
    expect(log).toHaveLength(201);
    expect(log[0].message).toBe('entry 50');
    expect(log[200]).toEqual({ type: 'info', message: 'entry 250', timestamp: 250 });
  });

  it('stamps entries, keeps their data and leaves the given list untouched', () => {
    const before = appendDebugEntry([], { type: 'request', message: 'a' }, 1);
    const after = appendDebugEntry(before, { type: 'error', message: 'b', data: { code: 7 } }, 2);
    expect(before).toHaveLength(1);
    expect(after).toEqual([
      { type: 'request', message: 'a', timestamp: 1 },
      { type: 'error', message: 'b', data: { code: 7 }, timestamp: 2 },
    ]);
    expect(appendDebugEntry([], { type: 'info', message: 'now' })[0].timestamp).toBeGreaterThan(0);
  });
});
