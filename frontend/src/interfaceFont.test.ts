import { afterEach, describe, expect, it, vi } from 'vitest';
import { FONT_WAIT_LIMIT_MS, whenInterfaceFontReady } from './interfaceFont';

afterEach(() => vi.useRealTimers());

/** A font set whose load settles as told: 'loads', 'fails' or 'hangs'. */
function fontSet(outcome: 'loads' | 'fails' | 'hangs') {
  const load = vi.fn(() => {
    if (outcome === 'loads') return Promise.resolve([]);
    if (outcome === 'fails') return Promise.reject(new Error('network'));
    return new Promise<FontFace[]>(() => {});
  });
  return { set: { load } as unknown as FontFaceSet, load };
}

describe('waiting for the interface font before the first render', () => {
  it.each([
    { outcome: 'loads' as const, waitsMs: 0 },
    { outcome: 'fails' as const, waitsMs: 0 },
    { outcome: 'hangs' as const, waitsMs: FONT_WAIT_LIMIT_MS },
  ])('goes ahead after $waitsMs ms when the font $outcome', async ({ outcome, waitsMs }) => {
    vi.useFakeTimers();
    const { set, load } = fontSet(outcome);
    let ready = false;
    void whenInterfaceFontReady(set).then(() => {
      ready = true;
    });
    expect(load).toHaveBeenCalledWith('16px "Nunito Variable"');

    if (waitsMs > 0) {
      await vi.advanceTimersByTimeAsync(waitsMs - 1);
      expect(ready).toBe(false);
    }
    await vi.advanceTimersByTimeAsync(1);
    expect(ready).toBe(true);
  });

  it('does not wait where there is no font set', async () => {
    await expect(whenInterfaceFontReady(undefined)).resolves.toBeUndefined();
  });
});
