import { act, fireEvent, render, screen, waitFor } from '@testing-library/react';
import { beforeEach, describe, expect, it, vi } from 'vitest';
import { App } from '../root/App';
import { commandsCalled, installFakeCore } from '../testSupport/fakeCore';

const FIELD = 'Quorvex API key (qvx_live_... or nzc_...)';
const REFUSAL = 'Cannot create an item in a locked collection';

beforeEach(() => {
  localStorage.setItem('quorvex_privacy_accepted', 'true');
  localStorage.setItem('quorvex_language_selected', 'true');
  vi.spyOn(console, 'warn').mockImplementation(() => {});
});

/** A key check that answers only when the test says so, as the relay does some time later. */
function heldChecks() {
  const pending: { key: string; accept: () => void; reject: (reason: string) => void }[] = [];
  const validate = (key: string) =>
    new Promise<void>((accept, reject) => {
      pending.push({ key, accept, reject });
    });
  return { pending, validate };
}

/** The core of a machine whose credential store refuses every new item, with the store's reason. */
function installRefusingCore() {
  const core = installFakeCore();
  const answer = core.invoke.getMockImplementation()!;
  core.invoke.mockImplementation(async (command, args) => {
    if (command === 'secret_save') {
      await Promise.resolve();
      throw REFUSAL;
    }
    return answer(command, args);
  });
  return core;
}

async function openPanel() {
  fireEvent.click(await screen.findByRole('button', { name: 'Start Chatting' }));
  await screen.findByRole('banner');
  if (!screen.queryByTestId('settings-drawer')) fireEvent.click(screen.getByRole('button', { name: /Settings/ }));
  return screen.getByPlaceholderText(FIELD);
}

const badge = () => screen.getByTestId('connection-badge').textContent;

describe('a key the credential store refuses', () => {
  const NOTICE = `The API key could not be kept in the system keyring: ${REFUSAL}\nIt is used for this session only.`;

  it.each([
    {
      route: 'typed on the welcome screen',
      enter: async () => {
        fireEvent.change(await screen.findByPlaceholderText('Enter API Key'), { target: { value: 'qvx_live_w' } });
        fireEvent.click(screen.getByRole('button', { name: 'Start Chatting' }));
        await screen.findByRole('banner');
      },
    },
    {
      route: 'accepted in the connection panel',
      enter: async () => {
        fireEvent.change(await openPanel(), { target: { value: 'qvx_live_c' } });
        fireEvent.click(screen.getByRole('button', { name: 'Connect' }));
        await screen.findByText('Connected to Quorvex API (Smart AI routing)');
      },
    },
  ])('is reported with the store’s reason when $route, and still used', async ({ enter }) => {
    const core = installRefusingCore();
    render(<App />);
    await enter();

    const notice = await screen.findByText((_, element) => element?.textContent === NOTICE && element.children.length === 0);
    expect(notice).toBeTruthy();
    expect(commandsCalled(core.invoke, 'secret_save')).toHaveLength(1);
    expect(core.secrets.size).toBe(0);
    expect(badge()).toBe('Quorvex API');
  });

  it('leaves the chat quiet when the store keeps the key', async () => {
    const core = installFakeCore();
    render(<App />);
    fireEvent.change(await openPanel(), { target: { value: 'qvx_live_ok' } });
    fireEvent.click(screen.getByRole('button', { name: 'Connect' }));
    await waitFor(() => expect(core.secrets.get('quorvex_api_key')).toBe('qvx_live_ok'));
    expect(screen.queryByText(/system keyring/)).toBeNull();
  });
});

describe('an edit while the key is being checked', () => {
  it.each([
    { verdict: 'accepted', answer: (check: { accept: () => void }) => check.accept() },
    { verdict: 'refused', answer: (check: { reject: (reason: string) => void }) => check.reject('Invalid API key') },
  ])('discards the check when it is $verdict', async ({ answer }) => {
    const checks = heldChecks();
    const core = installFakeCore({ validate: checks.validate });
    render(<App />);
    const field = await openPanel();
    fireEvent.change(field, { target: { value: 'qvx_live_old' } });
    fireEvent.click(screen.getByRole('button', { name: 'Connect' }));
    await screen.findByRole('button', { name: 'Checking...' });

    fireEvent.change(field, { target: { value: 'qvx_live_oldX' } });
    await act(async () => answer(checks.pending[0]));

    expect(screen.getByRole('button', { name: 'Connect' })).toBeTruthy();
    expect(badge()).toBe('Not Connected');
    expect(screen.getByTestId('settings-drawer')).toBeTruthy();
    expect((field as HTMLInputElement).value).toBe('qvx_live_oldX');
    expect(commandsCalled(core.invoke, 'secret_save')).toEqual([]);
    expect(screen.queryByText(/Connected to Quorvex API|API key validation failed/)).toBeNull();
  });

  it('lets only the check of the key now in the field connect it', async () => {
    const checks = heldChecks();
    const core = installFakeCore({ validate: checks.validate });
    render(<App />);
    const field = await openPanel();
    fireEvent.change(field, { target: { value: 'qvx_live_first' } });
    fireEvent.keyDown(field, { key: 'Enter' });
    await screen.findByRole('button', { name: 'Checking...' });
    // Typed away and back: the same text, but the first check no longer speaks for it.
    fireEvent.change(field, { target: { value: 'qvx_live_firs' } });
    fireEvent.change(field, { target: { value: 'qvx_live_first' } });
    fireEvent.change(field, { target: { value: 'qvx_live_second' } });
    fireEvent.keyDown(field, { key: 'Enter' });
    await screen.findByRole('button', { name: 'Checking...' });
    expect(checks.pending.map(({ key }) => key)).toEqual(['qvx_live_first', 'qvx_live_second']);

    await act(async () => checks.pending[0].accept());
    expect(screen.getByRole('button', { name: 'Checking...' })).toBeTruthy();
    expect(commandsCalled(core.invoke, 'secret_save')).toEqual([]);

    await act(async () => checks.pending[1].accept());
    await waitFor(() => expect(core.secrets.get('quorvex_api_key')).toBe('qvx_live_second'));
    expect(commandsCalled(core.invoke, 'secret_save')).toEqual([{ name: 'quorvex_api_key', value: 'qvx_live_second' }]);
    expect(screen.getAllByText('Connected to Quorvex API (Smart AI routing)')).toHaveLength(1);
    expect(badge()).toBe('Quorvex API');
  });
});
