// Handing many conversations to the store: in batches small enough for one bridge call each
// (a hundred conversations, or about a megabyte), the outcomes added up.
import type { ImportOutcome } from './historyCommands';

export const BATCH_THREADS = 100;
export const BATCH_CHARACTERS = 1_000_000;

/** The entries in order, cut into batches; an entry larger than a batch goes alone. */
export function batches<T>(entries: readonly T[], maxEntries = BATCH_THREADS, maxCharacters = BATCH_CHARACTERS): T[][] {
  const result: T[][] = [];
  let current: T[] = [];
  let size = 0;
  for (const entry of entries) {
    const length = JSON.stringify(entry)?.length ?? 0;
    if (current.length > 0 && (current.length >= maxEntries || size + length > maxCharacters)) {
      result.push(current);
      current = [];
      size = 0;
    }
    current.push(entry);
    size += length;
  }
  if (current.length > 0) result.push(current);
  return result;
}

/** Sends the entries batch by batch, one after another; the first failure stops and is thrown. */
export async function importInBatches(
  entries: readonly unknown[],
  send: (batch: unknown[]) => Promise<ImportOutcome>,
): Promise<ImportOutcome> {
  const total: ImportOutcome = { imported: 0, skipped: 0, rejected: 0 };
  for (const batch of batches(entries)) {
    const outcome = await send(batch);
    total.imported += outcome.imported;
    total.skipped += outcome.skipped;
    total.rejected += outcome.rejected;
  }
  return total;
}
