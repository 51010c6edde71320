import { describe, expect, it } from 'vitest';
import { batches, importInBatches } from './importBatches';

describe('batches for the store', () => {
  it.each([
    { case: 'by count', entries: 7, size: 10, maxEntries: 3, maxCharacters: 1000, lengths: [3, 3, 1] },
    { case: 'by size', entries: 7, size: 300, maxEntries: 100, maxCharacters: 1000, lengths: [3, 3, 1] },
    { case: 'an entry larger than a batch alone', entries: 3, size: 2000, maxEntries: 100, maxCharacters: 1000, lengths: [1, 1, 1] },
    { case: 'nothing', entries: 0, size: 10, maxEntries: 3, maxCharacters: 1000, lengths: [] },
  ])('cuts $case', ({ entries, size, maxEntries, maxCharacters, lengths }) => {
    // Each entry is a JSON string of about `size` characters.
    const list = Array.from({ length: entries }, (_, index) => `${index}`.padEnd(size - 2, '.'));
    const cut = batches(list, maxEntries, maxCharacters);
    expect(cut.map((batch) => batch.length)).toEqual(lengths);
    expect(cut.flat()).toEqual(list);
  });

  it('adds up what the store says of each batch', async () => {
    const outcome = await importInBatches(Array.from({ length: 230 }, (_, index) => ({ id: index })), async (batch) => ({
      imported: batch.length - 1,
      skipped: 1,
      rejected: 0,
    }));
    expect(outcome).toEqual({ imported: 227, skipped: 3, rejected: 0 });
  });
});
