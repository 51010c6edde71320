import { cleanup, fireEvent, render, screen, waitFor, within } from '@testing-library/react';
import { afterEach, beforeEach, describe, expect, it } from 'vitest';
import { installLocalCore } from './scriptedLocalCore';
import { startLoopbackRelay, type LoopbackRelay } from './loopbackRelay';
import { PanelWithLog, RELAY_KEY } from './panelHarness';

let relay: LoopbackRelay;
let core: ReturnType<typeof installLocalCore>;

const THREE_STEPS = {
  steps: [
    { title: 'Look at the last error', explanation: 'The last check failed.', action: { type: 'info' } },
    { title: 'Start the Ollama server', explanation: 'Leave it running.', action: { type: 'shell', command: 'ollama serve' } },
    { title: 'Download a model', explanation: 'A small one is enough.', action: { type: 'shell', command: 'ollama pull llama3.2' } },
  ],
};

beforeEach(async () => {
  localStorage.clear();
  relay = await startLoopbackRelay({ status: 200, body: THREE_STEPS });
  // The core names its relay with three trailing slashes; the request goes to the setup path all the same.
  core = installLocalCore({ quorvex_relay_info: () => ({ primary_base_url: `${relay.baseUrl}///`, fallback_base_url: null }) });
});

afterEach(async () => {
  cleanup();
  delete window.__LOOMI_INTERNALS__;
  await relay.close();
});

const wizard = () => screen.queryByRole('dialog', { name: 'Setup concierge' });
const confirmation = () => screen.queryByRole('dialog', { name: 'Confirm shell command' });
const logEntries = () =>
  within(screen.getByRole('list', { name: 'Debug log' }))
    .queryAllByRole('listitem')
    .map((entry) => [entry.dataset.type, entry.textContent]);

async function openWizard() {
  fireEvent.click(screen.getByRole('button', { name: 'Help me set this up' }));
  await screen.findByText("Let's get you set up");
  return wizard()!;
}

const run = () => fireEvent.click(screen.getByRole('button', { name: 'Run this step' }));

describe('the setup concierge dialog', () => {
  it('waits with a small card, then shows the first step of the guide the relay sent', async () => {
    const hold = relay.hold();
    render(<PanelWithLog />);
    fireEvent.click(screen.getByRole('button', { name: 'Help me set this up' }));
    await waitFor(() => expect(relay.requests).toHaveLength(1));
    expect(within(wizard()!).getByText('Fetching setup guide…')).toBeTruthy();
    expect(screen.queryByRole('button', { name: 'Close wizard' })).toBeNull();

    hold.release();
    await screen.findByText('Step 1 of 3');
    expect(screen.queryByText('Fetching setup guide…')).toBeNull();
    expect(screen.getByText('Look at the last error')).toBeTruthy();
    expect(screen.getByText('The last check failed.')).toBeTruthy();

    const [request] = relay.requests;
    expect(request.path).toBe('/production/v2/setup-concierge');
    expect(request.headers['x-api-key']).toBe(RELAY_KEY);
    expect(JSON.parse(request.body).local_llm_base_url).toBe('http://127.0.0.1:11434');
  });

  it('shows "All done!" at once for a guide without steps', async () => {
    relay.reply({ status: 200, body: { steps: [] } });
    render(<PanelWithLog />);
    const dialog = await openWizard();
    expect(within(dialog).getByText('All done! Your local LLM is ready.')).toBeTruthy();
    expect(within(dialog).getByText('✓')).toBeTruthy();
    expect(within(dialog).queryByText(/^Step /)).toBeNull();
  });

  it('walks the steps: a shell step asks first, anything else moves on at once, and nothing is run', async () => {
    render(<PanelWithLog />);
    await openWizard();
    expect(screen.getByText('Step 1 of 3')).toBeTruthy();

    run();
    expect(confirmation()).toBeNull();
    expect(screen.getByText('Step 2 of 3')).toBeTruthy();
    expect(screen.getByText('Start the Ollama server')).toBeTruthy();

    run();
    expect(confirmation()!.textContent).toContain('This will run: ollama serve');
    expect(within(confirmation()!).getByText('ollama serve').tagName).toBe('CODE');
    fireEvent.click(screen.getByRole('button', { name: 'Cancel' }));
    expect(confirmation()).toBeNull();
    expect(screen.getByText('Step 2 of 3')).toBeTruthy();

    run();
    fireEvent.click(screen.getByRole('button', { name: 'Confirm' }));
    expect(confirmation()).toBeNull();
    expect(screen.getByText('Step 3 of 3')).toBeTruthy();

    run();
    expect(within(confirmation()!).getByText('ollama pull llama3.2')).toBeTruthy();
    fireEvent.click(screen.getByRole('button', { name: 'Confirm' }));
    expect(screen.getByText('All done! Your local LLM is ready.')).toBeTruthy();

    // The core was asked for the relay's address and nothing else.
    expect(core.invoke.mock.calls.map(([name]) => name)).toEqual(['quorvex_relay_info']);
  });

  it.each([
    {
      how: '"✕" on a middle step',
      close: async () => {
        run();
        await screen.findByText('Step 2 of 3');
        fireEvent.click(screen.getByRole('button', { name: 'Close wizard' }));
      },
    },
    {
      how: 'Close once all is done',
      close: async () => {
        // Step 1 moves on at once; steps 2 and 3 are shell steps, each confirmed.
        run();
        run();
        fireEvent.click(screen.getByRole('button', { name: 'Confirm' }));
        run();
        fireEvent.click(screen.getByRole('button', { name: 'Confirm' }));
        fireEvent.click(await screen.findByRole('button', { name: 'Close' }));
      },
    },
  ])('closes with $how and starts over from the first step when opened again', async ({ close }) => {
    render(<PanelWithLog />);
    await openWizard();
    await close();
    expect(wizard()).toBeNull();

    await openWizard();
    expect(screen.getByText('Step 1 of 3')).toBeTruthy();
    expect(relay.requests).toHaveLength(2);
  });

  it('tells a 503 with an empty body only in the debug log, and shows nothing', async () => {
    relay.reply({ status: 503, body: '' });
    render(<PanelWithLog />);
    fireEvent.click(screen.getByRole('button', { name: 'Help me set this up' }));
    await waitFor(() => expect(logEntries()).toHaveLength(1));
    expect(logEntries()).toEqual([['error', 'Concierge fetch failed: Error: setup-concierge failed: HTTP 503 Service Unavailable']]);
    expect(wizard()).toBeNull();
  });
});
