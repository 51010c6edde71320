import { act, cleanup, fireEvent, render, screen, waitFor, within } from '@testing-library/react';
import { afterEach, beforeEach, describe, expect, it } from 'vitest';
import { commandsCalled } from '../testSupport/fakeCore';
import { held, INSTALL_PROGRESS, installLocalCore } from './scriptedLocalCore';
import { startLoopbackRelay, type LoopbackRelay } from './loopbackRelay';
import { PanelWithLog } from './panelHarness';

let relay: LoopbackRelay;

beforeEach(async () => {
  localStorage.clear();
  relay = await startLoopbackRelay();
});

afterEach(async () => {
  cleanup();
  delete window.__LOOMI_INTERNALS__;
  await relay.close();
});

const status = () => screen.getByTestId('local-llm-status');
const button = (name: string) => screen.queryByRole('button', { name }) as HTMLButtonElement | null;
const urlField = () => screen.queryByRole('textbox', { name: 'Ollama base URL' }) as HTMLInputElement | null;
const checkBox = () => screen.getByRole('checkbox', { name: 'Use Local LLM' }) as HTMLInputElement;
const chips = () => {
  const list = screen.queryByRole('list', { name: 'Local models' });
  return list ? within(list).getAllByRole('listitem').map((chip) => chip.textContent) : [];
};
const logEntries = () =>
  within(screen.getByRole('list', { name: 'Debug log' }))
    .queryAllByRole('listitem')
    .map((entry) => [entry.dataset.type, entry.textContent]);

const running = (models: string[]) => ({ running: true, models, base_url: 'http://127.0.0.1:11434', error: null });
const notRunning = (error: string | null = 'error sending request: connection refused') => ({
  running: false,
  models: [],
  base_url: 'http://127.0.0.1:11434',
  error,
});
const installed = { success: true, method: 'brew', exit_code: 0, stdout_tail: '==> Pouring ollama', stderr_tail: '' };

async function check(expected: string) {
  fireEvent.click(button('Check connection')!);
  await waitFor(() => expect(status().textContent).toBe(expected));
}

/** What the page last told the concierge, asked through the panel's Help button. */
async function conciergeBody() {
  const before = relay.requests.length;
  fireEvent.click(button('Help me set this up')!);
  await waitFor(() => expect(relay.requests.length).toBe(before + 1));
  await waitFor(() => expect(screen.queryByRole('dialog', { name: 'Setup concierge' })).not.toBeNull());
  fireEvent.click(screen.getByRole('button', { name: 'Close' }));
  return JSON.parse(relay.requests[before].body) as Record<string, unknown>;
}

describe('the status beside the check box', () => {
  it('starts "Not configured", offers help, and checks nothing by itself', () => {
    const core = installLocalCore({ local_llm_probe: () => running(['llama3.2']) });
    render(<PanelWithLog />);
    expect(status().textContent).toBe('Not configured');
    expect(screen.getByRole('textbox', { name: 'Ollama base URL' }).getAttribute('dir')).toBe('ltr');
    expect(button('Help me set this up')).not.toBeNull();
    expect(button('Install Ollama for me')).toBeNull();
    expect(commandsCalled(core.invoke, 'local_llm_probe')).toEqual([]);
  });

  it.each([
    { case: 'a server with models', answer: () => running(['llama3.2:1b', 'qwen2.5:0.5b', 'mistral']), text: 'Ready', colour: 'text-emerald-400', install: false, help: false },
    // A server without a model cannot answer a prompt yet.
    { case: 'a server without models', answer: () => running([]), text: 'Not configured', colour: 'text-muted-foreground', install: false, help: true },
    { case: 'nothing running', answer: () => notRunning(), text: 'Error', colour: 'text-destructive', install: true, help: true },
    { case: 'nothing running, without a reason', answer: () => notRunning(null), text: 'Error', colour: 'text-destructive', install: true, help: true },
    {
      case: 'a refused call',
      answer: () => {
        throw 'invalid base URL';
      },
      text: 'Error',
      colour: 'text-destructive',
      install: true,
      help: true,
    },
  ])('reads "$text" after a check found $case', async ({ answer, text, colour, install, help }) => {
    installLocalCore({ local_llm_probe: answer });
    render(<PanelWithLog />);
    await check(text);
    expect(status().className).toContain(colour);
    expect(button('Install Ollama for me') !== null).toBe(install);
    expect(button('Help me set this up') !== null).toBe(help);
  });

  it('shows one chip per model in the order received', async () => {
    installLocalCore({ local_llm_probe: () => running(['zephyr', 'llama3.2:1b', 'alpha', 'zephyr']) });
    render(<PanelWithLog />);
    await check('Ready');
    expect(chips()).toEqual(['zephyr', 'llama3.2:1b', 'alpha', 'zephyr']);
  });

  it('reads "Connecting…" while a check runs, with its button "Checking…" and disabled', async () => {
    const probe = held<unknown>();
    installLocalCore({ local_llm_probe: () => probe.promise });
    render(<PanelWithLog />);
    fireEvent.click(button('Check connection')!);
    await waitFor(() => expect(status().textContent).toBe('Connecting…'));
    expect(button('Checking…')!.disabled).toBe(true);
    expect(button('Check connection')).toBeNull();

    await act(async () => probe.answer(running(['llama3.2'])));
    expect(status().textContent).toBe('Ready');
    expect(button('Check connection')!.disabled).toBe(false);
  });
});

describe('the switch and the address', () => {
  it.each([
    { stored: {}, checked: true, field: 'http://127.0.0.1:11434' },
    { stored: { quorvex_use_local_llm: '1', quorvex_local_llm_base_url: 'http://127.0.0.1:9999' }, checked: true, field: 'http://127.0.0.1:9999' },
    { stored: { quorvex_use_local_llm: '0' }, checked: false, field: null },
  ])('start from the stored settings $stored', ({ stored, checked, field }) => {
    for (const [key, value] of Object.entries(stored)) localStorage.setItem(key, value);
    installLocalCore({});
    render(<PanelWithLog />);
    expect(checkBox().checked).toBe(checked);
    expect(urlField()?.value ?? null).toBe(field);
    expect(button('Help me set this up') !== null).toBe(checked);
    expect(button('Check connection') !== null).toBe(checked);
  });

  it('switched off hides the local controls, is stored, and forgets the models', async () => {
    installLocalCore({ local_llm_probe: () => running(['llama3.2']) });
    render(<PanelWithLog />);
    await check('Ready');

    fireEvent.click(checkBox());
    expect(localStorage.getItem('quorvex_use_local_llm')).toBe('0');
    expect(status().textContent).toBe('Not configured');
    expect([urlField(), button('Check connection'), button('Help me set this up')]).toEqual([null, null, null]);

    fireEvent.click(checkBox());
    expect(localStorage.getItem('quorvex_use_local_llm')).toBe('1');
    expect(status().textContent).toBe('Not configured');
    expect(chips()).toEqual([]);
  });

  it('stores the address at every edit and goes back to "Not configured", keeping the chips until the next check', async () => {
    const core = installLocalCore({
      local_llm_probe: ({ baseUrl }) => ([null, 'http://127.0.0.1:11434'].includes(baseUrl as string) ? running(['llama3.2']) : notRunning()),
    });
    render(<PanelWithLog />);
    await check('Ready');

    for (const text of ['http://127.0.0.1:1143', 'http://127.0.0.1:114', 'http://127.0.0.1:11435']) {
      fireEvent.change(urlField()!, { target: { value: text } });
      expect(localStorage.getItem('quorvex_local_llm_base_url')).toBe(text);
      expect(status().textContent).toBe('Not configured');
    }
    expect(chips()).toEqual(['llama3.2']);

    await check('Error');
    expect(chips()).toEqual([]);
    fireEvent.change(urlField()!, { target: { value: '' } });
    await check('Ready');
    // A blank field leaves the address to the core, which takes its default.
    expect(commandsCalled(core.invoke, 'local_llm_probe')).toEqual([
      { baseUrl: 'http://127.0.0.1:11434' },
      { baseUrl: 'http://127.0.0.1:11435' },
      { baseUrl: null },
    ]);
  });

  it('drops the answer of a check when the address changed while it ran', async () => {
    const probe = held<unknown>();
    installLocalCore({ local_llm_probe: () => probe.promise });
    render(<PanelWithLog />);
    fireEvent.click(button('Check connection')!);
    await waitFor(() => expect(status().textContent).toBe('Connecting…'));
    fireEvent.change(urlField()!, { target: { value: 'http://127.0.0.1:1' } });

    await act(async () => probe.answer(running(['for the old address'])));
    expect(status().textContent).toBe('Not configured');
    expect(chips()).toEqual([]);
  });
});

describe('installing Ollama', () => {
  const LINES = Array.from({ length: 40 }, (_, index) => `==> line ${index + 1} of the installer`);

  it('logs a burst of progress lines sent before the answer, ends its subscription, and checks again', async () => {
    let probes = 0;
    // As the core does it: every line is emitted before the command answers, all in one go,
    // faster than the page draws frames.
    const core = installLocalCore({
      local_llm_probe: () => (++probes === 1 ? notRunning() : notRunning('still starting')),
      local_llm_install_ollama: () => {
        for (const line of LINES) core.emit(INSTALL_PROGRESS, line);
        return installed;
      },
    });
    render(<PanelWithLog />);
    await check('Error');

    fireEvent.click(button('Install Ollama for me')!);
    // The check after the installation failed too: the button tells that Ollama is there now.
    await waitFor(() => expect(button('Ollama installed!')).not.toBeNull());
    expect(status().textContent).toBe('Error');
    expect(core.invoke.mock.calls.map(([name]) => name)).toEqual(['local_llm_probe', 'local_llm_install_ollama', 'local_llm_probe']);
    expect(logEntries()).toEqual(LINES.map((line) => ['info', `[ollama-install] ${line}`]));

    expect(core.listeners.has(INSTALL_PROGRESS)).toBe(false);
    act(() => core.emit(INSTALL_PROGRESS, 'after the end'));
    expect(logEntries()).toHaveLength(LINES.length);
  });

  it('reads "Ready" when the check after the installation finds a model', async () => {
    let probes = 0;
    installLocalCore({
      local_llm_probe: () => (++probes === 1 ? notRunning() : running(['llama3.2'])),
      local_llm_install_ollama: () => installed,
    });
    render(<PanelWithLog />);
    await check('Error');
    fireEvent.click(button('Install Ollama for me')!);
    await waitFor(() => expect(status().textContent).toBe('Ready'));
    expect(button('Ollama installed!')).toBeNull();
    expect(chips()).toEqual(['llama3.2']);
  });

  it('reads "Installing Ollama…", disabled, while the installer runs', async () => {
    const install = held<unknown>();
    const core = installLocalCore({ local_llm_probe: () => notRunning(), local_llm_install_ollama: () => install.promise });
    render(<PanelWithLog />);
    await check('Error');
    fireEvent.click(button('Install Ollama for me')!);
    await waitFor(() => expect(button('Installing Ollama…')?.disabled).toBe(true));
    expect(button('Help me set this up')).not.toBeNull();
    act(() => core.emit(INSTALL_PROGRESS, 'Downloading ollama'));
    expect(logEntries()).toEqual([['info', '[ollama-install] Downloading ollama']]);

    await act(async () => install.fail('stopped'));
    expect(button('Install Ollama for me')!.disabled).toBe(false);
  });

  it.each([
    { case: 'an installer that failed with its output', answer: () => ({ ...installed, success: false, exit_code: 1, stderr_tail: 'Error: permission denied' }), lastError: 'Error: permission denied' },
    { case: 'an installer that failed silently', answer: () => ({ ...installed, success: false, exit_code: null, stderr_tail: '' }), lastError: 'Installation failed' },
    {
      // As the core answers when the install script could not be fetched: nothing ran.
      case: 'an install script that could not be downloaded',
      answer: () => ({ success: false, method: 'curl_sh', exit_code: null, stdout_tail: '', stderr_tail: "HTTP request failed: Couldn't resolve host name" }),
      lastError: "HTTP request failed: Couldn't resolve host name",
    },
    {
      case: 'a call the core refused',
      answer: () => {
        throw 'No supported install method found';
      },
      lastError: 'No supported install method found',
    },
  ])('after $case says it failed and why, offers the installer again and tells the concierge', async ({ answer, lastError }) => {
    const core = installLocalCore({
      local_llm_probe: () => notRunning(),
      local_llm_install_ollama: answer,
      quorvex_relay_info: () => ({ primary_base_url: relay.baseUrl, fallback_base_url: null }),
    });
    render(<PanelWithLog />);
    await check('Error');
    fireEvent.click(button('Install Ollama for me')!);
    await waitFor(() => expect(button('Install Ollama for me')?.disabled).toBe(false));
    expect(status().textContent).toBe('Error');
    expect(screen.getByTestId('install-failed').textContent).toBe(`Ollama could not be installed: ${lastError}`);
    expect(screen.queryByText(/installed!|installed successfully/)).toBeNull();
    expect(core.listeners.has(INSTALL_PROGRESS)).toBe(false);
    // No second check after a failed installation.
    expect(commandsCalled(core.invoke, 'local_llm_probe')).toHaveLength(1);
    expect((await conciergeBody()).last_error).toBe(lastError);
  });
});

describe('outside the desktop app', () => {
  it('the check finds nothing running and the installer says it is unavailable here', async () => {
    render(<PanelWithLog />);
    await check('Error');
    fireEvent.click(button('Install Ollama for me')!);
    await waitFor(() => expect(button('Install Ollama for me')?.disabled).toBe(false));

    // Without the core there is no relay to ask either.
    fireEvent.click(button('Help me set this up')!);
    await waitFor(() => expect(logEntries()).toHaveLength(1));
    expect(logEntries()).toEqual([
      ['error', 'Concierge fetch failed: Error: getRelayInfo is not available outside the Loomi runtime. Please launch the native app.'],
    ]);
    expect(relay.requests).toEqual([]);
  });

  it.each([
    { steps: ['check'], lastError: 'Ollama not running' },
    { steps: ['check', 'install'], lastError: 'Auto-install is only available inside the Loomi desktop app.' },
  ])('keeps "$lastError" as the last error after $steps', async ({ steps, lastError }) => {
    render(<PanelWithLog />);
    await check('Error');
    if (steps.includes('install')) {
      fireEvent.click(button('Install Ollama for me')!);
      await waitFor(() => expect(button('Install Ollama for me')?.disabled).toBe(false));
    }
    // The core arrives only to name the relay, so the fields are the ones the plain browser left.
    installLocalCore({ quorvex_relay_info: () => ({ primary_base_url: relay.baseUrl, fallback_base_url: null }) });
    expect((await conciergeBody()).last_error).toBe(lastError);
  });
});
