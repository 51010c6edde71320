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

describe('the stand-in’s history', () => {
  const thread = (id: string, title: string, at: number, contents: string[]) => ({
    id,
    title,
    messages: contents.map((content, index) => ({ role: index % 2 ? 'assistant' : 'user', content })),
    createdAt: at,
    updatedAt: at,
  });
  const call = (command: string, args: Record<string, unknown> = {}) => window.__LOOMI_INTERNALS__!.invoke(command, args) as Promise<any>;

  it('answers while the contract still marks its commands planned, as the store would', async () => {
    const planned = CONTRACT_COMMANDS.map((command) => (command.name.startsWith('history_') ? { ...command, planned: true } : command));
    const core = installCoreStandIn({ commands: planned });
    const first = `${'é'.repeat(59)}🚀 and more after the cut`;
    await expect(call('history_save_messages', { conversationId: 'c-1', startPosition: 0, messages: [{ role: 'system', content: 'hi' }] })).resolves.toEqual({ id: 'c-1', message_count: 1 });
    expect((await call('history_list')).conversations[0].title).toBe('New Chat');
    await call('history_save_messages', { conversationId: 'c-1', startPosition: 1, messages: [{ role: 'user', content: first }, { role: 'assistant', content: 'par', queryId: 'q', status: 'partial' }] });
    await call('history_save_messages', { conversationId: 'c-1', startPosition: 2, messages: [{ role: 'assistant', content: 'partial, then whole', queryId: 'q', status: 'done' }] });
    await expect(call('history_save_messages', { conversationId: 'c-1', startPosition: 4, messages: [] })).rejects.toBe('startPosition 4 is beyond the 3 messages of c-1');
    expect(await call('history_open', { id: 'c-1' })).toMatchObject({
      id: 'c-1',
      title: `${'é'.repeat(59)}🚀`,
      messages: [
        { role: 'system', content: 'hi' },
        { role: 'user', content: first },
        { role: 'assistant', content: 'partial, then whole', queryId: 'q', streaming: false },
      ],
    });
    await expect(call('history_rename', { id: 'c-1', title: '  ' })).rejects.toBe('a conversation needs a title');
    await call('history_rename', { id: 'c-1', title: 'Mine' });
    await call('history_save_messages', { conversationId: 'c-1', startPosition: 3, messages: [{ role: 'user', content: 'more' }] });
    expect(core.history.threads().map((entry) => entry.title)).toEqual(['Mine']);
    await expect(call('history_delete', { id: 'c-1' })).resolves.toBe(true);
    await expect(call('history_delete', { id: 'c-1' })).resolves.toBe(false);
    await expect(call('history_open', { id: 'c-1' })).rejects.toBe('no conversation c-1');
  });

  it('keeps a conversation’s settings, each reply’s model and counts, and their totals', async () => {
    installAsInBrowser({});
    const settings = { provider: 'ollama', model: 'llama3.2', systemPrompt: 'Answer in Rust.' };
    await call('history_save_messages', { conversationId: 'c-2', startPosition: 0, messages: [], settings });
    await expect(call('history_open', { id: 'c-2' })).rejects.toBe('no conversation c-2');
    const reply = { role: 'assistant', content: 'rev()', queryId: 'q', status: 'stopped', model: 'llama3.2', inputTokens: 9, outputTokens: 5, tokensPerSecond: 40 };
    await call('history_save_messages', { conversationId: 'c-2', startPosition: 0, messages: [{ role: 'user', content: 'Reverse it' }, reply], settings });
    await call('history_save_messages', { conversationId: 'c-2', startPosition: 2, messages: [{ ...reply, status: 'done', inputTokens: 1, outputTokens: 2 }] });
    expect(await call('history_open', { id: 'c-2' })).toMatchObject({
      settings,
      totals: { inputTokens: 10, outputTokens: 7 },
      messages: [{ role: 'user' }, { ending: 'stopped', model: 'llama3.2', tokensPerSecond: 40 }, { model: 'llama3.2' }],
    });
    await call('history_save_messages', { conversationId: 'c-2', startPosition: 3, messages: [], settings: { provider: 'relay', model: null } });
    expect((await call('history_list')).conversations[0]).toMatchObject({ provider: 'relay', model: null, totals: { inputTokens: 10 } });
  });

  it.each([
    { args: { tail: 3 }, command: 'history_open', start: 6, contents: ['m6', 'm7', 'm8'] },
    { args: {}, command: 'history_messages', start: 0, contents: ['m0', 'm1', 'm2', 'm3', 'm4', 'm5', 'm6', 'm7', 'm8'] },
    { args: { beforePosition: 6, limit: 3 }, command: 'history_messages', start: 3, contents: ['m3', 'm4', 'm5'] },
    { args: { beforePosition: 2, limit: 3 }, command: 'history_messages', start: 0, contents: ['m0', 'm1'] },
    { args: { beforePosition: 40, limit: 2 }, command: 'history_messages', start: 7, contents: ['m7', 'm8'] },
  ])('answers $command with $args as the store does: from $start on', async ({ args, command, start, contents }) => {
    installAsInBrowser({ history: [thread('t-long', 'Long', 1, Array.from({ length: 9 }, (_, index) => `m${index}`))] });
    const answer = await call(command, { id: 't-long', ...args });
    expect(answer).toMatchObject({ start, messageCount: 9 });
    expect(answer.messages.map((message: { content: string }) => message.content)).toEqual(contents);
  });

  it('lists newest first a page at a time, filters titles ignoring case, and counts all', async () => {
    installAsInBrowser({ history: Array.from({ length: 7 }, (_, index) => thread(`t${index}`, index % 2 ? `Rust ${index}` : `Go ${index}`, 7 - index, ['q', 'a'])) });
    const page = await call('history_list', { offset: 2, limit: 3 });
    expect(page.conversations.map((entry: { id: string }) => entry.id)).toEqual(['t2', 't3', 't4']);
    expect(page.conversations[0]).toEqual({ id: 't2', title: 'Go 2', created_at: 5, updated_at: 5, message_count: 2, provider: null, model: null });
    expect([page.matching, page.total]).toEqual([7, 7]);
    const rust = await call('history_list', { titleFilter: 'RUST', offset: 0, limit: 50 });
    expect([rust.conversations.length, rust.matching, rust.total]).toEqual([3, 3, 7]);
  });

  it('searches titles and messages for every term ignoring case, and marks the matches in a snippet', async () => {
    const long = `${'Lorem ipsum dolor sit amet. '.repeat(4)}🚀 Then\nuseEffect runs after the paint, ${'and so on. '.repeat(20)}`;
    installAsInBrowser({
      history: [
        thread('t-new', 'Effects in React', 20, ['What about useEffect?', long]),
        thread('t-old', 'Paint order', 10, ['paint', 'USEEFFECT paints nothing']),
      ],
    });
    const { hits } = await call('history_search', { query: 'useeffect paint' });
    expect(hits.map((hit: { conversation_id: string; position: number | null }) => [hit.conversation_id, hit.position])).toEqual([
      ['t-new', 1],
      ['t-old', 1],
    ]);
    const [first] = hits;
    expect(first.snippet.startsWith('…')).toBe(true);
    expect(first.snippet.endsWith('…')).toBe(true);
    expect(first.snippet).not.toContain('\n');
    expect(Array.from(first.snippet.slice(1, -1)).length).toBeLessThanOrEqual(160);
    expect(first.marks.map(([start, end]: [number, number]) => first.snippet.slice(start, end))).toEqual(['useEffect', 'paint']);
    const titles = await call('history_search', { query: 'REACT' });
    expect(titles.hits).toEqual([{ conversation_id: 't-new', title: 'Effects in React', position: null, snippet: 'Effects in React', marks: [[11, 16]], updated_at: 20 }]);
    expect((await call('history_search', { query: '   ' })).hits).toEqual([]);
  });

  it('imports what it does not hold, exports newest first, and fails writes when told to', async () => {
    const core = installAsInBrowser({ history: [thread('t-a', 'A', 1, ['a'])] });
    const outcome = await call('history_import', { threads: [thread('t-a', 'A again', 5, ['x']), thread('t-b', 'B', 2, ['b']), { id: 3 }, thread('t-b', 'B twice', 2, ['b'])] });
    expect(outcome).toEqual({ imported: 1, skipped: 2, rejected: 1 });
    expect((await call('history_export')).map((entry: { id: string; title: string }) => [entry.id, entry.title])).toEqual([
      ['t-b', 'B'],
      ['t-a', 'A'],
    ]);
    core.history.failWrites('database or disk is full');
    await expect(call('history_save_messages', { conversationId: 't-c', startPosition: 0, messages: [] })).rejects.toBe('database or disk is full');
    await expect(call('history_import', { threads: [] })).rejects.toBe('database or disk is full');
    core.history.failWrites(null);
    await expect(call('history_import', { threads: [] })).resolves.toEqual({ imported: 0, skipped: 0, rejected: 0 });
  });

  it('keeps its history through a reload of the page when asked to, as the core’s file does', async () => {
    sessionStorage.clear();
    installAsInBrowser({ keepHistory: true, history: [thread('t-a', 'Seeded', 1, ['a'])] });
    await call('history_save_messages', { conversationId: 'c-new', startPosition: 0, messages: [{ role: 'user', content: 'Written before the reload' }] });
    const again = installAsInBrowser({ keepHistory: true, history: [thread('t-a', 'Seeded', 1, ['a'])] });
    expect(again.history.threads().map((entry) => entry.title)).toEqual(['Written before the reload', 'Seeded']);
    sessionStorage.clear();
    expect(installAsInBrowser({ history: [] }).history.threads()).toEqual([]);
  });
});

