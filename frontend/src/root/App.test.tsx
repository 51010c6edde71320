import { act, fireEvent, render, screen, waitFor, within } from '@testing-library/react';
import { describe, expect, it, vi } from 'vitest';
import { commandsCalled, installFakeCore } from '../testSupport/fakeCore';
import { App } from './App';
import { DICTIONARIES } from '../i18n/dictionaries';

const ONBOARDED = { quorvex_privacy_accepted: 'true', quorvex_language_selected: 'true' };

function storeSettings(settings: Record<string, string>) {
  for (const [key, value] of Object.entries(settings)) localStorage.setItem(key, value);
}

async function reachMainView() {
  fireEvent.click(await screen.findByRole('button', { name: 'Start Chatting' }));
  await screen.findByRole('banner');
}

describe('the first start', () => {
  it('walks consent, language and welcome, storing each step, in a plain browser', async () => {
    render(<App />);
    expect(screen.getByRole('heading', { name: 'Your Privacy Matters' })).toBeTruthy();
    fireEvent.click(screen.getByRole('button', { name: '▼ Show full details' }));
    expect(screen.getByRole('link', { name: /\/privacy ↗$/ }).getAttribute('target')).toBe('_blank');
    fireEvent.click(screen.getByRole('button', { name: 'I Understand — Continue' }));
    expect(localStorage.getItem('quorvex_privacy_accepted')).toBe('true');

    expect(screen.getByRole('heading', { name: 'Choose Your Language' })).toBeTruthy();
    const proceed = screen.getByRole('button', { name: 'Select a language to continue' });
    expect((proceed as HTMLButtonElement).disabled).toBe(true);
    fireEvent.click(screen.getByRole('option', { name: /Deutsch/ }));
    // Choosing only marks the card; the interface keeps its language until Continue.
    expect(screen.getByRole('heading', { name: 'Choose Your Language' })).toBeTruthy();
    expect(screen.getByRole('option', { name: /Deutsch/ }).getAttribute('aria-selected')).toBe('true');
    fireEvent.click(screen.getByRole('button', { name: '🇩🇪 Weiter' }));

    expect(localStorage.getItem('quorvex_language_selected')).toBe('true');
    expect(localStorage.getItem('quorvex_ui_language')).toBe('de');
    expect(document.documentElement.lang).toBe('de');
    expect(screen.getByRole('heading', { name: 'Nimbo Zorbi Coding' })).toBeTruthy();
    expect(await screen.findByText('Brauchst du einen API-Schlüssel?')).toBeTruthy();
    expect(screen.getByPlaceholderText(DICTIONARIES.de['welcome.enterApiKey'])).toBeTruthy();
  });

  it('lists languages by search and names the Continue button after the chosen one', () => {
    storeSettings({ quorvex_privacy_accepted: 'true' });
    render(<App />);
    const search = screen.getByPlaceholderText('Search languages...');
    expect(document.activeElement).toBe(search);
    const names = () => screen.queryAllByRole('option').map((option) => option.textContent);

    expect(names()).toHaveLength(34);
    fireEvent.change(search, { target: { value: 'port' } });
    expect(names()).toEqual(['🇧🇷Português (Brasil)Portuguese (Brazil)', '🇵🇹Português (Portugal)Portuguese (Portugal)']);
    fireEvent.change(search, { target: { value: 'ZH' } });
    expect(screen.getAllByRole('option').map((option) => option.dataset.code)).toEqual(['zh-Hans', 'zh-Hant']);
    fireEvent.change(search, { target: { value: 'klingon' } });
    expect(screen.getByText('No languages found')).toBeTruthy();
    fireEvent.change(search, { target: { value: '  ' } });
    expect(names()).toHaveLength(34);

    for (const [name, label] of [
      ['العربية', '🇸🇦 متابعة'],
      ['Català', '🏴 Continua'],
      ['English', '🇺🇸 Continue'],
    ]) {
      const card = screen.getByRole('option', { name: new RegExp(name) });
      fireEvent.click(card);
      expect(screen.getByRole('button', { name: label })).toBeTruthy();
    }
    expect(screen.getByRole('option', { name: /العربية/ }).getAttribute('dir')).toBe('rtl');
  });
});

describe('the welcome screen', () => {
  it('saves a typed key trimmed, without a check, and hides the field and the trial link', async () => {
    storeSettings(ONBOARDED);
    const core = installFakeCore();
    render(<App />);
    const field = await screen.findByPlaceholderText('Enter API Key');
    expect(screen.getByRole('link', { name: 'Get a free $1.00 trial →' }).getAttribute('href')).toMatch(/\/quorvex-api$/);

    fireEvent.change(field, { target: { value: '   ' } });
    fireEvent.keyDown(field, { key: 'Enter' });
    expect(commandsCalled(core.invoke, 'secret_save')).toEqual([]);

    fireEvent.change(field, { target: { value: '  qvx_live_123  ' } });
    fireEvent.keyDown(field, { key: 'Enter' });
    await waitFor(() => expect(core.secrets.get('quorvex_api_key')).toBe('qvx_live_123'));
    expect(screen.queryByPlaceholderText('Enter API Key')).toBeNull();
    expect(screen.queryByText('Need an API key?')).toBeNull();
    expect(commandsCalled(core.invoke, 'quorvex_validate_key')).toEqual([]);
    expect(Object.keys(localStorage).sort()).toEqual(['quorvex_language_selected', 'quorvex_privacy_accepted']);

    await reachMainView();
    expect(screen.getByTestId('connection-badge').textContent).toBe('Quorvex API');
    expect(screen.queryByTestId('settings-drawer')).toBeNull();
  });

  it('shows only the welcome screen on a later start, with the saved key connected and no key field', async () => {
    storeSettings(ONBOARDED);
    installFakeCore({ secrets: { quorvex_api_key: 'qvx_live_saved' } });
    render(<App />);
    expect(await screen.findByRole('button', { name: 'Start Chatting' })).toBeTruthy();
    await waitFor(() => expect(screen.queryByText('Need an API key?')).toBeNull());
    expect(screen.queryByPlaceholderText('Enter API Key')).toBeNull();
    await reachMainView();
    expect(screen.getByTestId('connection-badge').textContent).toBe('Quorvex API');
  });

  it('moves an old key out of local storage into the credential store at start', async () => {
    storeSettings({ ...ONBOARDED, quorvex_api_key: 'nzc_legacy' });
    const core = installFakeCore();
    render(<App />);
    await waitFor(() => expect(core.secrets.get('quorvex_api_key')).toBe('nzc_legacy'));
    expect(localStorage.getItem('quorvex_api_key')).toBeNull();
    await reachMainView();
    expect(screen.getByTestId('connection-badge').textContent).toBe('Quorvex API');
  });

  it('opens the settings drawer when chatting starts without a key', async () => {
    storeSettings(ONBOARDED);
    render(<App />);
    await reachMainView();
    expect(screen.getByTestId('settings-drawer')).toBeTruthy();
    expect(screen.getByRole('button', { name: /Settings/ }).getAttribute('aria-pressed')).toBe('true');
  });
});

describe('the connection panel', () => {
  async function openPanel(options: Parameters<typeof installFakeCore>[0] = {}) {
    storeSettings(ONBOARDED);
    const core = installFakeCore(options);
    render(<App />);
    await reachMainView();
    if (!screen.queryByTestId('settings-drawer')) fireEvent.click(screen.getByRole('button', { name: /Settings/ }));
    const field = screen.getByPlaceholderText('Quorvex API key (qvx_live_... or nzc_...)');
    return { core, field };
  }

  it('checks the key as typed, saves it, closes the drawer and reports the connection', async () => {
    const { core, field } = await openPanel();
    const connect = screen.getByRole('button', { name: 'Connect' }) as HTMLButtonElement;
    expect(connect.disabled).toBe(true);
    fireEvent.change(field, { target: { value: ' qvx_live_typed ' } });
    expect(connect.disabled).toBe(false);
    fireEvent.click(connect);

    await waitFor(() => expect(screen.queryByTestId('settings-drawer')).toBeNull());
    expect(commandsCalled(core.invoke, 'quorvex_validate_key')).toEqual([{ apiKey: ' qvx_live_typed ', apiUrl: null }]);
    await waitFor(() => expect(core.secrets.get('quorvex_api_key')).toBe(' qvx_live_typed '));
    expect(screen.getByText('Connected to Quorvex API (Smart AI routing)')).toBeTruthy();
    expect(screen.getByTestId('connection-badge').textContent).toBe('Quorvex API');
  });

  it('shows Checking... while the check runs, and the failure as a system message', async () => {
    let reject: (reason: unknown) => void = () => {};
    const { core, field } = await openPanel({
      secrets: {},
      validate: () => new Promise<void>((_, fail) => (reject = fail)),
    });
    fireEvent.change(field, { target: { value: 'qvx_live_bad' } });
    fireEvent.keyDown(field, { key: 'Enter' });
    const checking = await screen.findByRole('button', { name: 'Checking...' });
    expect((checking as HTMLButtonElement).disabled).toBe(true);
    await act(async () => reject('Invalid API key'));

    expect(await screen.findByText('API key validation failed: Invalid API key')).toBeTruthy();
    expect(screen.getByTestId('connection-badge').textContent).toBe('Not Connected');
    expect(screen.getByTestId('settings-drawer')).toBeTruthy();
    expect(core.secrets.size).toBe(0);
  });

  it('drops back to not connected on any edit of a saved key', async () => {
    const { field } = await openPanel({ secrets: { quorvex_api_key: 'qvx_live_saved' } });
    expect((field as HTMLInputElement).value).toBe('qvx_live_saved');
    expect(screen.getByRole('button', { name: '✓ Connected' })).toBeTruthy();
    fireEvent.change(field, { target: { value: 'qvx_live_saved2' } });
    expect(screen.getByTestId('connection-badge').textContent).toBe('Not Connected');
    expect(screen.getByRole('button', { name: 'Connect' })).toBeTruthy();
  });

  it('explains in a plain browser that the check needs the desktop app', async () => {
    storeSettings(ONBOARDED);
    render(<App />);
    await reachMainView();
    fireEvent.change(screen.getByPlaceholderText('Quorvex API key (qvx_live_... or nzc_...)'), {
      target: { value: 'qvx_live_x' },
    });
    fireEvent.click(screen.getByRole('button', { name: 'Connect' }));
    expect(
      await screen.findByText(
        'API key validation failed: Error: validateKey is not available outside the Loomi runtime. Please launch the native app.',
      ),
    ).toBeTruthy();
    expect(screen.getByTestId('connection-badge').textContent).toBe('Not Connected');
  });
});

describe('the main view', () => {
  it('shows version and companion from the core, and neither in a plain browser', async () => {
    storeSettings(ONBOARDED);
    const core = installFakeCore();
    const { unmount } = render(<App />);
    await reachMainView();
    expect((await screen.findByTestId('app-version')).textContent).toBe('Loomi v0.4.4');
    expect(screen.getByTestId('companion-badge').textContent).toBe('Pip (axolotl) ✨');
    expect(core.listen.mock.calls.map(([event]) => event)).toContain('stream-chunk');
    unmount();
    expect(core.listeners.size).toBe(0);

    delete window.__LOOMI_INTERNALS__;
    render(<App />);
    await reachMainView();
    expect(screen.queryByTestId('app-version')).toBeNull();
    expect(screen.queryByTestId('companion-badge')).toBeNull();
    expect(screen.getByText('Ask anything to get started')).toBeTruthy();
  });

  it('logs a failed companion or version request to the console only', async () => {
    storeSettings(ONBOARDED);
    const errors = vi.spyOn(console, 'error').mockImplementation(() => {});
    const core = installFakeCore({ companion: null });
    core.invoke.mockImplementation(async (command) => {
      if (command === 'secret_read') return null;
      throw `${command} failed`;
    });
    render(<App />);
    await reachMainView();
    await waitFor(() => expect(errors.mock.calls.map(([text]) => text)).toEqual(
      expect.arrayContaining(['Failed to load companion:', 'Failed to load app version:']),
    ));
    expect(screen.queryByTestId('app-version')).toBeNull();
    expect(screen.queryByRole('alert')).toBeNull();
  });

  it('switches language from the header, translating its buttons, and stores it', async () => {
    storeSettings(ONBOARDED);
    render(<App />);
    await reachMainView();
    const select = screen.getByRole('combobox', { name: 'Language' });
    expect(within(select).getAllByRole('option')[13].textContent).toBe('🇸🇦 العربية');
    fireEvent.change(select, { target: { value: 'ja' } });
    expect(screen.getByRole('button', { name: '履歴' })).toBeTruthy();
    expect(screen.getByRole('button', { name: DICTIONARIES.ja['header.home'] })).toBeTruthy();
    expect(localStorage.getItem('quorvex_ui_language')).toBe('ja');
    fireEvent.change(select, { target: { value: 'he' } });
    expect(document.documentElement.dir).toBe('rtl');
    fireEvent.change(select, { target: { value: 'en' } });
    expect(document.documentElement.dir).toBe('ltr');
  });

  it('returns to the welcome screen with Home, and starts in the stored language', async () => {
    storeSettings({ ...ONBOARDED, quorvex_ui_language: 'es' });
    render(<App />);
    const spanish = DICTIONARIES.es;
    fireEvent.click(await screen.findByRole('button', { name: spanish['welcome.startChatting'] }));
    expect(screen.getByRole('button', { name: 'Ajustes' })).toBeTruthy();
    fireEvent.click(screen.getByRole('button', { name: spanish['header.home'] }));
    expect(screen.getByRole('button', { name: spanish['welcome.startChatting'] })).toBeTruthy();
    expect(document.documentElement.lang).toBe('es');
  });

  it('leaves Ctrl+K to the page on the welcome screen, and opens the history at its search once chatting', async () => {
    storeSettings(ONBOARDED);
    installFakeCore({ secrets: { quorvex_api_key: 'qvx_live_testkey1' } });
    render(<App />);
    await screen.findByRole('button', { name: 'Start Chatting' });
    expect(fireEvent.keyDown(window, { key: 'k', ctrlKey: true })).toBe(true);

    await reachMainView();
    expect(fireEvent.keyDown(window, { key: 'k', ctrlKey: true })).toBe(false);
    expect(document.activeElement).toBe(await screen.findByRole('searchbox', { name: 'Search…' }));
  });
});
