// The Claude key in the connection panel: saved in the credential store, checked, handed to the
// engine; a network failure is told as "could not check" with its reason, never as a refused key;
// removed, it leaves the engine without one. The key is never in local storage, the console or the
// debug log.
import { fireEvent, render, screen, waitFor, within } from '@testing-library/react';
import { describe, expect, it, vi } from 'vitest';
import { App } from '../root/App';
import { commandsCalled, installFakeCore, type FakeCoreOptions } from '../testSupport/fakeCore';

const KEY = 'sk-ant-api03-secretvalue';

async function settingsOpen(options: FakeCoreOptions = {}) {
  for (const [key, value] of Object.entries({ quorvex_privacy_accepted: 'true', quorvex_language_selected: 'true' })) localStorage.setItem(key, value);
  const core = installFakeCore({ secrets: { quorvex_api_key: 'qvx_live_abcdefgh' }, ...options });
  render(<App />);
  fireEvent.click(await screen.findByRole('button', { name: 'Start Chatting' }));
  fireEvent.click(await screen.findByRole('button', { name: /Settings/ }));
  return core;
}

const claude = () => within(screen.getByRole('region', { name: 'Claude API key' }));
const field = () => screen.getByLabelText('Anthropic API key (sk-ant-...)') as HTMLInputElement;
const initialized = (core: ReturnType<typeof installFakeCore>) =>
  commandsCalled(core.invoke, 'initialize').map((args) => (args as { params: { api_key: string } }).params.api_key);

async function saveKey() {
  fireEvent.change(field(), { target: { value: ` ${KEY} ` } });
  fireEvent.click(claude().getByRole('button', { name: 'Save' }));
}

describe('the Claude key', () => {
  it.each([
    ['valid', {}, '✓ Connected', null],
    ['refused', { keyCheck: 'refused' as const }, 'Save', 'The key was refused.'],
    ['unreachable', { keyCheck: 'unreachable' as const, keyCheckDetail: 'timed out' }, 'Save', 'The key could not be checked: timed out'],
  ])('saved, checked (%s) and handed to the engine', async (_, engine, button, verdict) => {
    const core = await settingsOpen({ engine });
    await saveKey();
    await waitFor(() => expect(initialized(core)).toEqual([KEY]));
    expect(core.secrets.get('anthropic_api_key')).toBe(KEY);
    expect(commandsCalled(core.invoke, 'claude_check_key')).toEqual([{ apiKey: KEY }]);
    expect(await claude().findByRole('button', { name: button })).toBeTruthy();
    if (verdict === null) expect(claude().queryByRole('status')).toBeNull();
    else expect(claude().getByRole('status').textContent).toBe(verdict);
    expect(field().value).toBe('');
  });

  it('is read at start and handed to the engine, and Remove deletes it and leaves the engine without one', async () => {
    const core = await settingsOpen({ secrets: { quorvex_api_key: 'qvx_live_abcdefgh', anthropic_api_key: KEY } });
    await waitFor(() => expect(initialized(core)).toEqual([KEY]));
    fireEvent.click(await claude().findByRole('button', { name: 'Remove' }));
    await waitFor(() => expect(initialized(core)).toEqual([KEY, '']));
    expect(core.secrets.has('anthropic_api_key')).toBe(false);
    expect(claude().queryByRole('button', { name: 'Remove' })).toBeNull();
  });

  it('never reaches local storage, the console or the debug log', async () => {
    const printed = (['log', 'info', 'warn', 'error', 'debug'] as const).map((level) => vi.spyOn(console, level).mockImplementation(() => {}));
    const core = await settingsOpen({ secrets: { quorvex_api_key: 'qvx_live_abcdefgh', anthropic_api_key: KEY }, engine: { keyCheck: 'unreachable' } });
    await saveKey();
    fireEvent.click(await claude().findByRole('button', { name: 'Remove' }));
    await waitFor(() => expect(initialized(core)).toHaveLength(3));
    fireEvent.click(screen.getByRole('tab', { name: 'Diagnostics' }));
    fireEvent.click(screen.getByRole('button', { name: /Debug Logs/ }));
    const debugLog = await screen.findByRole('dialog', { name: 'Debug Logs' });
    expect(debugLog.textContent).toContain('Claude key saved');
    expect(debugLog.textContent).not.toContain('secretvalue');
    const stored = Object.keys(localStorage).map((name) => localStorage.getItem(name) ?? '');
    expect(stored.some((value) => value.includes('secretvalue'))).toBe(false);
    expect(printed.flatMap((spy) => spy.mock.calls).some((call) => JSON.stringify(call).includes('secretvalue'))).toBe(false);
  });
});
