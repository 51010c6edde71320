import { describe, expect, it, vi } from 'vitest';
import type { ChatThread } from '../domain';
import { installCoreStandIn } from '../testSupport/coreStandIn.mjs';
import { CONTRACT_COMMANDS } from '../contract';
import type { ImportOutcome } from './historyCommands';
import { migrateStoredThreads } from './migration';

const KEY = 'quorvex_chat_threads';

const thread = (index: number): ChatThread => ({
  id: `thread-17600000${String(index).padStart(5, '0')}-k${index}`,
  title: `Chat ${index}`,
  messages: [
    { role: 'user', content: `Question ${index}` },
    { role: 'assistant', content: `Answer ${index}`, queryId: `q-${index}`, streaming: false },
  ],
  createdAt: 1_760_000_000_000 + index,
  updatedAt: 1_760_000_000_000 + index,
});

/** A store that takes every thread it is given and counts them as imported. */
const takesAll = (batch: unknown[]): Promise<ImportOutcome> => Promise.resolve({ imported: batch.length, skipped: 0, rejected: 0 });

describe('moving the history of earlier versions into the store', () => {
  it('sends the threads in batches and removes the list once the store holds every one', async () => {
    localStorage.setItem(KEY, JSON.stringify(Array.from({ length: 250 }, (_, index) => thread(index))));
    const send = vi.fn(takesAll);
    await expect(migrateStoredThreads(send)).resolves.toEqual({ kind: 'moved', outcome: { imported: 250, skipped: 0, rejected: 0 } });
    expect(send.mock.calls.map(([batch]) => batch.length)).toEqual([100, 100, 50]);
    expect((send.mock.calls[2][0][49] as ChatThread).id).toBe(thread(249).id);
    expect(localStorage.getItem(KEY)).toBeNull();
  });

  it.each([
    { store: 'takes some and already has the rest', outcome: { imported: 2, skipped: 1, rejected: 0 }, kept: false },
    { store: 'rejects one', outcome: { imported: 2, skipped: 0, rejected: 1 }, kept: true },
    { store: 'counts fewer than it was sent', outcome: { imported: 1, skipped: 1, rejected: 0 }, kept: true },
  ])('when the store $store, the list is kept = $kept', async ({ outcome, kept }) => {
    const stored = JSON.stringify([thread(1), thread(2), thread(3)]);
    localStorage.setItem(KEY, stored);
    const result = await migrateStoredThreads(() => Promise.resolve(outcome));
    expect(result.kind).toBe(kept ? 'incomplete' : 'moved');
    expect(localStorage.getItem(KEY)).toBe(kept ? stored : null);
  });

  it.each([
    ['not JSON', '[{"id": "thread-1"'],
    ['not a list', '{"threads": []}'],
  ])('leaves a list that is %s untouched and sends nothing', async (_, text) => {
    localStorage.setItem(KEY, text);
    const send = vi.fn(takesAll);
    await expect(migrateStoredThreads(send)).resolves.toEqual({ kind: 'unreadable' });
    expect(send).not.toHaveBeenCalled();
    expect(localStorage.getItem(KEY)).toBe(text);
  });

  it('sends only what is a thread, and a reply kept while streaming as finished', async () => {
    const streaming = { ...thread(1), messages: [{ role: 'assistant', content: 'Cut off', queryId: 'q-old', streaming: true }] };
    localStorage.setItem(KEY, JSON.stringify([streaming, { id: 7, messages: [] }, null, { id: 'thread-2', title: 'no messages' }, thread(2)]));
    const send = vi.fn(takesAll);
    await expect(migrateStoredThreads(send)).resolves.toMatchObject({ kind: 'moved' });
    const sent = send.mock.calls[0][0] as ChatThread[];
    expect(sent.map((entry) => entry.id)).toEqual([thread(1).id, thread(2).id]);
    expect(sent[0].messages).toEqual([{ role: 'assistant', content: 'Cut off', queryId: 'q-old', streaming: false }]);
  });

  it('repeats after a crash halfway without storing any thread twice', async () => {
    const threads = Array.from({ length: 150 }, (_, index) => thread(index));
    localStorage.setItem(KEY, JSON.stringify(threads));
    const core = installCoreStandIn({ commands: CONTRACT_COMMANDS });
    const importing = (batch: unknown[]) => core.invoke('history_import', { threads: batch }) as Promise<ImportOutcome>;

    // The first run ends after its first batch, as a killed app would.
    let batches = 0;
    const crashing = async (batch: unknown[]) => {
      batches += 1;
      if (batches === 2) throw new Error('the app was closed');
      return importing(batch);
    };
    await expect(migrateStoredThreads(crashing)).rejects.toThrow('the app was closed');
    expect(localStorage.getItem(KEY)).not.toBeNull();
    expect(core.history.threads()).toHaveLength(100);

    await expect(migrateStoredThreads(importing)).resolves.toEqual({ kind: 'moved', outcome: { imported: 50, skipped: 100, rejected: 0 } });
    expect(localStorage.getItem(KEY)).toBeNull();
    const ids = core.history.threads().map((entry) => entry.id);
    expect(new Set(ids).size).toBe(150);
    expect(ids).toHaveLength(150);
  });
});
