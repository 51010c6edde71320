import { beforeEach, describe, expect, it, vi } from 'vitest';
import type { LoomiInternals } from './bridge';
import { keepRelayKey, loadRelayKey, saveRelayKey, secretStore, sessionStore } from './secrets';

/** A credential store behind a fake bridge; `failing` makes every store command reject. */
function installKeychain(initial: Record<string, string> = {}, failing = false) {
  const secrets = new Map(Object.entries(initial));
  const invoke = vi.fn<LoomiInternals['invoke']>(async (command, args) => {
    const { name, value } = (args ?? {}) as { name: string; value?: string };
    if (failing) throw 'Cannot create an item in a locked collection';
    if (command === 'secret_save') secrets.set(name, value as string);
    else if (command === 'secret_read') return secrets.get(name) ?? null;
    else if (command === 'secret_delete') secrets.delete(name);
    else throw `command ${command} not found`;
    return null;
  });
  window.__LOOMI_INTERNALS__ = { invoke, listen: vi.fn(), unlisten: vi.fn() };
  return { secrets, invoke };
}

beforeEach(() => {
  vi.spyOn(console, 'warn').mockImplementation(() => {});
});

describe('the relay key in the desktop app', () => {
  it('is read from the credential store, and null when none is saved', async () => {
    const { invoke } = installKeychain({ quorvex_api_key: 'qvx_live_abc' });
    await expect(loadRelayKey()).resolves.toBe('qvx_live_abc');
    expect(invoke).toHaveBeenCalledWith('secret_read', { name: 'quorvex_api_key' });
    installKeychain();
    await expect(loadRelayKey()).resolves.toBeNull();
  });

  it('moves a key left in local storage into the credential store and out of local storage', async () => {
    localStorage.setItem('quorvex_api_key', 'nzc_old');
    const { secrets } = installKeychain({ quorvex_api_key: 'qvx_live_newer' });
    await expect(loadRelayKey()).resolves.toBe('nzc_old');
    expect(secrets.get('quorvex_api_key')).toBe('nzc_old');
    expect(localStorage.getItem('quorvex_api_key')).toBeNull();
    // The next start finds it where it now lives.
    await expect(loadRelayKey()).resolves.toBe('nzc_old');
  });

  it('never leaves the key in local storage, even when the store refuses it', async () => {
    localStorage.setItem('quorvex_api_key', 'nzc_old');
    installKeychain({}, true);
    await expect(loadRelayKey()).resolves.toBe('nzc_old');
    expect(localStorage.getItem('quorvex_api_key')).toBeNull();
    await expect(saveRelayKey('nzc_new')).resolves.toBe(false);
    await expect(loadRelayKey()).resolves.toBeNull();
    expect(Object.keys(localStorage)).toEqual([]);
  });

  it('answers why the store refused a key, in the store’s words, and nothing when it kept it', async () => {
    installKeychain({}, true);
    await expect(keepRelayKey('nzc_new')).resolves.toBe('Cannot create an item in a locked collection');
    const { secrets } = installKeychain();
    await expect(keepRelayKey('nzc_new')).resolves.toBeNull();
    expect(secrets.get('quorvex_api_key')).toBe('nzc_new');
  });

  it('is saved under its own name', async () => {
    const { secrets } = installKeychain();
    await expect(saveRelayKey('qvx_live_x')).resolves.toBe(true);
    expect([...secrets]).toEqual([['quorvex_api_key', 'qvx_live_x']]);
    await secretStore().remove('quorvex_api_key');
    expect(secrets.size).toBe(0);
  });
});

describe('the relay key in a plain browser', () => {
  it('lives in memory for the session only', async () => {
    const store = sessionStore();
    await expect(saveRelayKey('qvx_live_mem', store)).resolves.toBe(true);
    await expect(loadRelayKey(store)).resolves.toBe('qvx_live_mem');
    expect(Object.keys(localStorage)).toEqual([]);
    await expect(loadRelayKey(sessionStore())).resolves.toBeNull();
  });
});
