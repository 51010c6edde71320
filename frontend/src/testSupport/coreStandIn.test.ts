import { afterEach, describe, expect, it, vi } from 'vitest';
import { CONTRACT_COMMANDS, CONTRACT_EVENTS } from '../contract';
import { installCoreStandIn, type CoreStandInSetup } from './coreStandIn.mjs';

declare global {
  interface Window {
    __coreCalls?: [string, Record<string, unknown>][];
    __answerQuery?: (answer: unknown) => void;
  }
}

/** A command a contract could list before the core registers it (today's contract has none left). */
const plannedCommand = 'future_command';

/**
 * The stand-in as the browser tests hand it to Chromium: rebuilt from its source text alone, so
 * anything it took from its module would be missing, and given its setup as JSON.
 */
function installAsInBrowser(setup: Omit<CoreStandInSetup, 'commands'>) {
  const rebuilt = new Function(`return (${installCoreStandIn.toString()});`)() as typeof installCoreStandIn;
  const commands = [...CONTRACT_COMMANDS, { name: plannedCommand, planned: true }];
  return rebuilt(JSON.parse(JSON.stringify({ commands, ...setup })));
}

afterEach(() => {
  delete window.__answerQuery;
});

describe('the stand-in core', () => {
  it.each([
    ['a name the contract lacks', 'quorvex_query_v2', 'command quorvex_query_v2 not found'],
    ['a planned command nobody scripted', plannedCommand, `command ${plannedCommand} not found`],
    ['a registered command it has no answer for', 'sandbox_info', 'the stand-in core has no answer for sandbox_info'],
  ])('fails %s', async (_, command, text) => {
    const core = installAsInBrowser({});
    await expect(window.__LOOMI_INTERNALS__!.invoke(command, {})).rejects.toBe(text);
    expect(core.calls).toEqual([[command, {}]]);
  });

  it('keeps its keychain, answers version and companion, and records every call for the page', async () => {
    installAsInBrowser({ version: '1.2.3', secrets: { quorvex_api_key: 'qvx_live_a' }, companion: null });
    const { invoke } = window.__LOOMI_INTERNALS__!;
    await expect(invoke('app_version', {})).resolves.toBe('1.2.3');
    await expect(invoke('companion_status', {})).rejects.toBe('no companion');
    await expect(invoke('secret_read', { name: 'quorvex_api_key' })).resolves.toBe('qvx_live_a');
    await invoke('secret_save', { name: 'jira_api_token', value: 'j' });
    await invoke('secret_delete', { name: 'quorvex_api_key' });
    await expect(invoke('secret_read', { name: 'quorvex_api_key' })).resolves.toBeNull();
    await expect(invoke('secret_read', { name: 'jira_api_token' })).resolves.toBe('j');
    expect(window.__coreCalls!.map(([command]) => command)).toEqual([
      'app_version',
      'companion_status',
      'secret_read',
      'secret_save',
      'secret_delete',
      'secret_read',
      'secret_read',
    ]);
  });

  it('answers cancel_query through the cancel hook of its setup', async () => {
    const cancelled: string[] = [];
    installCoreStandIn({ commands: CONTRACT_COMMANDS, cancel: (id) => cancelled.push(id) });
    await expect(window.__LOOMI_INTERNALS__!.invoke('cancel_query', { queryId: 'q-7' })).resolves.toBeNull();
    expect(cancelled).toEqual(['q-7']);
  });

  it('fills in only the settings the page does not have yet', () => {
    localStorage.setItem('quorvex_ui_language', 'de');
    installAsInBrowser({ storage: { quorvex_ui_language: 'en', quorvex_privacy_accepted: 'true' } });
    expect({ ...localStorage }).toEqual({ quorvex_ui_language: 'de', quorvex_privacy_accepted: 'true' });
  });

  it('delivers an event to every subscriber until each unsubscribes', async () => {
    const core = installAsInBrowser({});
    const received: string[] = [];
    const { listen } = window.__LOOMI_INTERNALS__!;
    const stopFirst = await listen('stream-chunk', (payload) => received.push(`first ${payload}`));
    const stopSecond = await listen('stream-chunk', (payload) => received.push(`second ${payload}`));
    core.emit('stream-chunk', 1);
    stopFirst();
    core.emit('stream-chunk', 2);
    stopSecond();
    core.emit('stream-chunk', 3);
    expect(received).toEqual(['first 1', 'second 1', 'second 2']);
    expect(core.listeners.size).toBe(0);
  });

  it('holds a relay query open until the page answers it', async () => {
    installAsInBrowser({ query: 'held' });
    let answered: unknown = null;
    void window.__LOOMI_INTERNALS__!.invoke('quorvex_query', { params: { prompt: 'hi' } }).then((value) => (answered = value));
    await Promise.resolve();
    expect(answered).toBeNull();
    window.__answerQuery!({ query_id: 'q-1' });
    await vi.waitFor(() => expect(answered).toEqual({ query_id: 'q-1' }));
  });

  describe('streaming a canned reply', () => {
    const reply = 'x'.repeat(130);
    const reasoning = '<thinking>why</thinking>\n';

    async function ask(prompt: string) {
      vi.useFakeTimers();
      const core = installAsInBrowser({ query: { streamed: { reply, reasoning } } });
      const chunks: Record<string, unknown>[] = [];
      await window.__LOOMI_INTERNALS__!.listen('stream-chunk', (chunk) => chunks.push(chunk as Record<string, unknown>));
      let answer: Record<string, unknown> | null = null;
      void core.invoke('quorvex_query', { params: { prompt } }).then((value) => (answer = value as Record<string, unknown>));
      return { chunks, answer: () => answer, kinds: () => chunks.map((chunk) => chunk.event_type) };
    }

    it('sends 60-character pieces 15 ms apart, then the end chunks, then the answer', async () => {
      const { chunks, answer, kinds } = await ask('Explain closures');
      await vi.advanceTimersByTimeAsync(0);
      expect(kinds()).toEqual(['message_start', 'text_delta']);
      await vi.advanceTimersByTimeAsync(15);
      expect(kinds()).toEqual(['message_start', 'text_delta', 'text_delta']);
      await vi.advanceTimersByTimeAsync(30);
      expect(kinds()).toEqual(['message_start', 'text_delta', 'text_delta', 'text_delta', 'message_stop', 'stream_complete']);
      expect(chunks.filter((chunk) => chunk.event_type === 'text_delta').map((chunk) => (chunk.text as string).length)).toEqual([60, 60, 10]);
      expect(new Set(chunks.map((chunk) => chunk.query_id)).size).toBe(1);
      expect(chunks.at(-1)).toMatchObject({ text: reply });
      await vi.advanceTimersByTimeAsync(0);
      expect(answer()).toMatchObject({ query_id: chunks[0].query_id, remaining_credits: 9.75 });
      expect(CONTRACT_EVENTS.map(({ name }) => name)).toContain('stream-chunk');
    });

    it('puts the reasoning first when asked for it, and keeps silent a while when asked to wait', async () => {
      const { chunks, kinds } = await ask('Please wait, and show your reasoning');
      await vi.advanceTimersByTimeAsync(2999);
      expect(kinds()).toEqual(['message_start']);
      await vi.advanceTimersByTimeAsync(1);
      expect(chunks[1].text).toBe((reasoning + reply).slice(0, 60));
    });
  });
});
