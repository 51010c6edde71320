// Moving the history kept in local storage by earlier versions (one JSON list of threads) into the
// core's store. The list is imported in batches and removed only once the store has taken or
// already held every thread in it; until then it stays, and the next start imports it again (the
// store skips the threads it already has). A list that cannot be read is left alone.
import { readSetting, removeSetting, STORAGE_KEYS } from '../storage';
import type { ImportOutcome } from './historyCommands';
import { importInBatches } from './importBatches';
import { isThread, settled } from './threadShape';

export type MigrationResult =
  | { kind: 'nothing' }
  | { kind: 'unreadable' }
  /** The store did not take every thread; the list stays for the next start. */
  | { kind: 'incomplete'; outcome: ImportOutcome; sent: number }
  | { kind: 'moved'; outcome: ImportOutcome };

export async function migrateStoredThreads(send: (threads: unknown[]) => Promise<ImportOutcome>): Promise<MigrationResult> {
  const text = readSetting(STORAGE_KEYS.chatThreads);
  if (text === null) return { kind: 'nothing' };
  let value: unknown;
  try {
    value = JSON.parse(text);
  } catch {
    return { kind: 'unreadable' };
  }
  if (!Array.isArray(value)) return { kind: 'unreadable' };

  const threads = value.filter(isThread).map(settled);
  const outcome = await importInBatches(threads, send);
  if (outcome.imported + outcome.skipped !== threads.length) return { kind: 'incomplete', outcome, sent: threads.length };
  removeSetting(STORAGE_KEYS.chatThreads);
  return { kind: 'moved', outcome };
}
