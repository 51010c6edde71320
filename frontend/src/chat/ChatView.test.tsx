import { act, cleanup, fireEvent, render, screen, within } from '@testing-library/react';
import { beforeEach, describe, expect, it, vi } from 'vitest';
import { App } from '../root/App';
import { commandsCalled, installFakeCore, type FakeCoreOptions } from '../testSupport/fakeCore';
import type { JiraHook } from './jiraHook';

const ONBOARDED = { quorvex_privacy_accepted: 'true', quorvex_language_selected: 'true' };
const KEY = 'qvx_live_testkey1';

/** Lets promises and timers due within `ms` run, inside React's act. */
const advance = (ms = 0) => act(() => vi.advanceTimersByTimeAsync(ms));

/** A relay query that the test answers (or fails) when it likes. */
function heldQuery() {
  const calls: { params: Record<string, unknown>; answer: (value: unknown) => void; fail: (reason: unknown) => void }[] = [];
  const query = (params: Record<string, unknown>) =>
    new Promise((answer, fail) => {
      calls.push({ params, answer, fail });
    });
  return { calls, query };
}

async function openChat(options: FakeCoreOptions = {}, jiraHook?: JiraHook) {
  for (const [key, value] of Object.entries(ONBOARDED)) localStorage.setItem(key, value);
  const core = installFakeCore({ secrets: { quorvex_api_key: KEY }, ...options });
  render(<App jiraHook={jiraHook} />);
  await advance();
  fireEvent.click(screen.getByRole('button', { name: 'Start Chatting' }));
  await advance();
  const composer = screen.getByPlaceholderText('Ask anything...') as HTMLTextAreaElement;
  const chunk = async (fields: Record<string, unknown>) => {
    act(() => core.emit('stream-chunk', fields));
    await advance(120);
  };
  const type = (text: string) => fireEvent.change(composer, { target: { value: text } });
  const send = async (text: string) => {
    type(text);
    fireEvent.keyDown(composer, { key: 'Enter' });
    await advance();
  };
  return { core, composer, chunk, type, send };
}

const messages = () =>
  screen.queryAllByRole('article').map((article) => ({
    role: article.dataset.role,
    text: (article.querySelector('.assistant-bubble') ?? article.querySelector('div'))?.textContent,
  }));
const phase = () => screen.queryByTestId('streaming-indicator')?.dataset.phase ?? 'idle';
const button = (name: string) => screen.getByRole('button', { name }) as HTMLButtonElement;

beforeEach(() => {
  vi.useFakeTimers();
});

describe('sending a prompt', () => {
  it('ignores blank text and sends other text exactly as typed, with no conversation before it', async () => {
    const relay = heldQuery();
    const chat = await openChat({ query: relay.query });

    chat.type('   \n  ');
    expect(button('Send').disabled).toBe(true);
    fireEvent.keyDown(chat.composer, { key: 'Enter' });
    await advance();
    expect(relay.calls).toHaveLength(0);
    expect(messages()).toEqual([]);

    await chat.send('  two spaces each side  ');
    expect(messages()).toEqual([{ role: 'user', text: '  two spaces each side  ' }]);
    expect(relay.calls.map((call) => call.params)).toEqual([
      { prompt: '  two spaces each side  ', api_key: KEY, api_url: null, system_prompt: null, max_tokens: null, conversation: [] },
    ]);
    expect(chat.composer.value).toBe('');
    expect(chat.composer.disabled).toBe(true);
    expect(phase()).toBe('thinking');
    expect(screen.getAllByText('Quorvex is thinking (smart routing)...').length).toBeGreaterThan(0);
    expect(button('Stop')).toBeTruthy();
  });

  it('builds one reply from its pieces, ends it on stream_complete and returns to idle 1.5 s later', async () => {
    const relay = heldQuery();
    const chat = await openChat({ query: relay.query });
    await chat.send('hello');

    await chat.chunk({ event_type: 'message_start', query_id: 'q1', model: 'quorvex-api' });
    await chat.chunk({ event_type: 'text_delta', query_id: 'q1', text: 'Hello, ' });
    expect(phase()).toBe('generating');
    expect(screen.getByTestId('streaming-cursor')).toBeTruthy();
    await chat.chunk({ event_type: 'text_delta', query_id: 'q1', text: 'world' });
    await chat.chunk({ event_type: 'message_stop', query_id: 'q1', input_tokens: 3, output_tokens: 2 });
    expect(screen.getByTestId('streaming-cursor')).toBeTruthy();
    await chat.chunk({ event_type: 'stream_complete', query_id: 'q1', text: 'Hello, world', input_tokens: 3, output_tokens: 2 });

    expect(messages()).toEqual([
      { role: 'user', text: 'hello' },
      { role: 'assistant', text: 'Hello, world' },
    ]);
    expect(screen.queryByTestId('streaming-cursor')).toBeNull();
    expect(screen.getByTitle('Helpful')).toBeTruthy();
    expect(phase()).toBe('done');
    expect(chat.composer.disabled).toBe(false);

    relay.calls[0].answer({ query_id: 'q1', model: 'm', provider: 'p', remaining_credits: 4.5 });
    // chunk() let 120 ms pass after stream_complete already.
    await advance(1370);
    expect(phase()).toBe('done');
    expect(screen.getByText('Credits left: 4.5')).toBeTruthy();
    await advance(10);
    expect(phase()).toBe('idle');
  });

  it('lands every piece of a fast stream, even several within one frame', async () => {
    const chat = await openChat({ query: heldQuery().query });
    await chat.send('count');
    const pieces = Array.from({ length: 50 }, (_, index) => `${index},`);
    act(() => {
      for (const text of pieces) chat.core.emit('stream-chunk', { event_type: 'text_delta', query_id: 'q', text });
    });
    await chat.chunk({ event_type: 'stream_complete', query_id: 'q', text: '' });
    expect(messages()[1]).toEqual({ role: 'assistant', text: pieces.join('') });
  });

  it('reports a failed query in the list and returns to idle 3 s later', async () => {
    const relay = heldQuery();
    const chat = await openChat({ query: relay.query });
    await chat.send('hello');
    relay.calls[0].fail('API returned 402: no credits left');
    await advance();
    expect(messages().at(-1)).toEqual({ role: 'system', text: 'Error: API returned 402: no credits left' });
    expect(phase()).toBe('error');
    expect(chat.composer.disabled).toBe(false);
    await advance(2900);
    expect(phase()).toBe('error');
    await advance(100);
    expect(phase()).toBe('idle');

    // An empty relay reply with an error is told by an error chunk and by the command's failure:
    // the user reads it once.
    await chat.send('again');
    await chat.chunk({ event_type: 'error', query_id: 'q2', error: 'relay says no' });
    relay.calls[1].fail('relay says no');
    await advance();
    expect(messages().slice(-2)).toEqual([
      { role: 'user', text: 'again' },
      { role: 'system', text: 'Error: relay says no' },
    ]);
    expect(phase()).toBe('error');
  });

  it('sends with the third prompt the first two prompts and their replies, without system messages', async () => {
    const relay = heldQuery();
    const chat = await openChat({ query: relay.query });
    for (const [index, prompt] of ['first', 'second'].entries()) {
      await chat.send(prompt);
      await chat.chunk({ event_type: 'text_delta', query_id: `q${index}`, text: `reply ${index}` });
      await chat.chunk({ event_type: 'stream_complete', query_id: `q${index}`, text: '' });
      relay.calls[index].answer({ query_id: `q${index}`, model: 'm', provider: 'p' });
      await advance();
    }
    await chat.send('failing');
    await chat.chunk({ event_type: 'error', query_id: 'q-failing', error: 'a status line' });
    expect(messages().at(-1)).toEqual({ role: 'system', text: 'Error: a status line' });
    await chat.send('third');
    expect(relay.calls[3].params.conversation).toEqual([
      { role: 'user', content: 'first' },
      { role: 'assistant', content: 'reply 0' },
      { role: 'user', content: 'second' },
      { role: 'assistant', content: 'reply 1' },
      { role: 'user', content: 'failing' },
    ]);
  });

  it('lets the Jira hook take a prompt over: nothing is sent and the composer is free again', async () => {
    const relay = heldQuery();
    const offered: string[] = [];
    const chat = await openChat({ query: relay.query }, async (prompt) => {
      offered.push(prompt);
      return prompt.includes('ticket');
    });
    await chat.send('create a ticket for the login page');
    expect(offered).toEqual(['create a ticket for the login page']);
    expect(relay.calls).toHaveLength(0);
    expect(messages()).toEqual([{ role: 'user', text: 'create a ticket for the login page' }]);
    expect(chat.composer.disabled).toBe(false);
    await chat.send('explain closures');
    expect(relay.calls.map((call) => call.params.prompt)).toEqual(['explain closures']);
  });
});

describe('stopping and retrying', () => {
  it.each([
    { when: 'before the query answered', answered: false, cancels: [] },
    { when: 'after the query answered', answered: true, cancels: ['q-live'] },
  ])('Stop $when resets the view and cancels only a known query', async ({ answered, cancels }) => {
    const relay = heldQuery();
    const cancelled: string[] = [];
    const chat = await openChat({ query: relay.query, cancel: (id) => cancelled.push(id) });
    await chat.send('long job');
    await chat.chunk({ event_type: 'text_delta', query_id: 'q-live', text: 'partial' });
    if (answered) {
      relay.calls[0].answer({ query_id: 'q-live', model: 'm', provider: 'p' });
      await advance();
    }
    fireEvent.click(button('Stop'));
    await advance();

    expect(cancelled).toEqual(cancels);
    expect(commandsCalled(chat.core.invoke, 'cancel_query')).toEqual(cancels.map((queryId) => ({ queryId })));
    expect(phase()).toBe('idle');
    expect(chat.composer.disabled).toBe(false);
    expect(screen.queryByTestId('streaming-cursor')).toBeNull();
    expect(messages().slice(1)).toEqual([
      { role: 'assistant', text: 'partial' },
      { role: 'system', text: 'Request stopped by user.' },
    ]);

    // The rest of the stopped query is not shown, and does not end anything.
    await chat.chunk({ event_type: 'text_delta', query_id: 'q-live', text: 'late' });
    await chat.chunk({ event_type: 'stream_complete', query_id: 'q-live', text: 'partial late' });
    expect(messages().at(-1)).toEqual({ role: 'system', text: 'Request stopped by user.' });
    expect(phase()).toBe('idle');
  });

  it.each([
    { ending: 'its end', late: [{ event_type: 'stream_complete', text: 'A1' }] },
    { ending: 'an error chunk', late: [{ event_type: 'error', error: 'relay says no' }] },
    { ending: 'a failed command', late: [], fails: true },
  ])('drops the stopped query, and its late $ending leaves the retried request running', async ({ late, fails }) => {
    const relay = heldQuery();
    const chat = await openChat({ query: relay.query });
    await chat.send('job');
    fireEvent.click(button('Stop'));
    await advance();
    fireEvent.click(button('Retry Last Prompt'));
    await advance();

    // The relay answers neither query before its reply is whole, so both stream at once; the
    // stopped one spoke first, as its command began first.
    for (const [query_id, text] of [['old', 'A1'], ['new', 'B1 ']]) {
      await chat.chunk({ event_type: 'text_delta', query_id, text });
    }
    for (const chunk of late) await chat.chunk({ ...chunk, query_id: 'old' });
    if (fails) relay.calls[0].fail('network down');
    else relay.calls[0].answer({ query_id: 'old', model: 'm', provider: 'p', remaining_credits: 3 });
    await advance();

    expect(phase()).toBe('generating');
    expect(button('Stop')).toBeTruthy();
    expect(screen.getByTestId('streaming-cursor')).toBeTruthy();
    await chat.chunk({ event_type: 'text_delta', query_id: 'new', text: 'B2' });
    await chat.chunk({ event_type: 'stream_complete', query_id: 'new', text: 'B1 B2' });
    expect(messages()).toEqual([
      { role: 'user', text: 'job' },
      { role: 'system', text: 'Request stopped by user.' },
      { role: 'user', text: 'job' },
      { role: 'assistant', text: 'B1 B2' },
    ]);
    expect(phase()).toBe('done');
  });

  it('cancels only the query whose answer came while it still ran, and never an earlier one', async () => {
    const relay = heldQuery();
    const cancelled: string[] = [];
    const chat = await openChat({ query: relay.query, cancel: (id) => cancelled.push(id) });
    // A relay query answers after its last chunk: by then it has ended and is nothing to cancel.
    await chat.send('first');
    await chat.chunk({ event_type: 'text_delta', query_id: 'q1', text: 'one' });
    await chat.chunk({ event_type: 'stream_complete', query_id: 'q1', text: 'one' });
    relay.calls[0].answer({ query_id: 'q1', model: 'm', provider: 'p' });
    await advance();
    await chat.send('second');
    fireEvent.click(button('Stop'));
    await advance();
    expect(cancelled).toEqual([]);
  });

  it('writes a failed cancel to the console only', async () => {
    const relay = heldQuery();
    const console = vi.spyOn(globalThis.console, 'error').mockImplementation(() => {});
    const refuse = (queryId: string) => {
      throw `Query not found or already completed: ${queryId}`;
    };
    const chat = await openChat({ query: relay.query, cancel: refuse });
    await chat.send('job');
    await chat.chunk({ event_type: 'text_delta', query_id: 'q9', text: 'x' });
    relay.calls[0].answer({ query_id: 'q9', model: 'm', provider: 'p' });
    await advance();
    fireEvent.click(button('Stop'));
    await advance();
    expect(console).toHaveBeenCalledWith('Failed to cancel query:', 'Query not found or already completed: q9');
    expect(messages().at(-1)).toEqual({ role: 'system', text: 'Request stopped by user.' });
  });

  it('offers Retry once there is a prompt, and sends the last prompt again as a new message', async () => {
    const relay = heldQuery();
    const chat = await openChat({ query: relay.query });
    expect(button('Retry Last Prompt').disabled).toBe(true);
    await chat.send('flaky');
    expect(button('Retry Last Prompt').disabled).toBe(true);
    relay.calls[0].fail('timeout');
    await advance();
    expect(button('Retry Last Prompt').disabled).toBe(false);
    fireEvent.click(button('Retry Last Prompt'));
    await advance();
    expect(messages().map((message) => message.text)).toEqual(['flaky', 'Error: timeout', 'flaky']);
    expect(relay.calls.map((call) => [call.params.prompt, call.params.conversation])).toEqual([
      ['flaky', []],
      ['flaky', [{ role: 'user', content: 'flaky' }]],
    ]);
  });
});

describe('the composer and the streaming indicator', () => {
  it('sends on Enter, keeps Shift+Enter for a line break, and is disabled without a connection', async () => {
    const relay = heldQuery();
    const chat = await openChat({ query: relay.query });
    chat.type('line one');
    expect(fireEvent.keyDown(chat.composer, { key: 'Enter', shiftKey: true })).toBe(true);
    await advance();
    expect(relay.calls).toHaveLength(0);
    expect(fireEvent.keyDown(chat.composer, { key: 'Enter' })).toBe(false);
    await advance();
    expect(relay.calls).toHaveLength(1);

    cleanup();
    localStorage.clear();
    for (const [key, value] of Object.entries(ONBOARDED)) localStorage.setItem(key, value);
    installFakeCore();
    render(<App />);
    await advance();
    fireEvent.click(screen.getByRole('button', { name: 'Start Chatting' }));
    await advance();
    const field = screen.getByPlaceholderText('Connect API key first...') as HTMLTextAreaElement;
    expect(field.disabled).toBe(true);
    expect(button('Send').disabled).toBe(true);
  });

  it('counts the wait in seconds, steps its dots every half second and reassures after 15, 30 and 60 s', async () => {
    const chat = await openChat({ query: heldQuery().query });
    await chat.send('slow');
    const indicator = () => screen.getByTestId('streaming-indicator').textContent;
    const cases = [
      { at: 0, shows: 'Quorvex is thinking (smart routing)...0s' },
      { at: 500, shows: 'Quorvex is thinking (smart routing)....0s' },
      { at: 1500, shows: 'Quorvex is thinking (smart routing)......1s' },
      { at: 2000, shows: 'Quorvex is thinking (smart routing)...2s' },
      { at: 15000, shows: '15sThis may take a moment…' },
      { at: 30000, shows: '30sStill working on it…' },
      { at: 61000, shows: '1m 1sComplex tasks can take a minute or more…' },
    ];
    let now = 0;
    for (const { at, shows } of cases) {
      await advance(at - now);
      now = at;
      expect(indicator()).toContain(shows);
    }
  });
});

describe('the satisfaction survey', () => {
  const longThread = (count: number) => ({
    id: 'thread-1-abc',
    title: 'long talk',
    messages: Array.from({ length: count }, (_, index) => ({ role: index % 2 ? 'assistant' : 'user', content: `m${index}` }) as const),
    createdAt: Date.now(),
    updatedAt: Date.now(),
  });

  it.each([
    { count: 19, lastShown: null, shows: false },
    { count: 20, lastShown: null, shows: true },
    { count: 20, lastShown: 6 * 86_400_000, shows: false },
    { count: 20, lastShown: 7 * 86_400_000, shows: true },
  ])('with $count messages, last answered $lastShown ms ago: shows $shows', async ({ count, lastShown, shows }) => {
    if (lastShown !== null) localStorage.setItem('quorvex_nps_last_shown', String(Date.now() - lastShown));
    await openChat({ history: [longThread(count)] });
    fireEvent.click(screen.getByRole('button', { name: /History/ }));
    await advance();
    fireEvent.click(screen.getByRole('button', { name: /long talk/ }));
    await advance();
    expect(screen.queryByTestId('survey') !== null).toBe(shows);
  });

  it('takes a score, stores when it was answered and does not ask again in this session', async () => {
    await openChat({ history: [longThread(20)] });
    fireEvent.click(screen.getByRole('button', { name: /History/ }));
    await advance();
    fireEvent.click(screen.getByRole('button', { name: /long talk/ }));
    await advance();
    const survey = within(screen.getByTestId('survey'));
    expect(survey.getByText('How likely are you to recommend Quorvex?')).toBeTruthy();
    expect((survey.getByRole('button', { name: 'Submit' }) as HTMLButtonElement).disabled).toBe(true);
    fireEvent.click(survey.getByRole('button', { name: '8' }));
    expect(survey.getByRole('button', { name: '8' }).getAttribute('aria-pressed')).toBe('true');
    fireEvent.click(survey.getByRole('button', { name: 'Submit' }));
    expect(screen.queryByTestId('survey')).toBeNull();
    expect(Number(localStorage.getItem('quorvex_nps_last_shown'))).toBe(Date.now());

    localStorage.removeItem('quorvex_nps_last_shown');
    fireEvent.click(screen.getByRole('button', { name: /New Chat/ }));
    fireEvent.click(screen.getByRole('button', { name: /History/ }));
    await advance();
    fireEvent.click(screen.getByRole('button', { name: /long talk/ }));
    await advance();
    expect(messages()).toHaveLength(20);
    expect(screen.queryByTestId('survey')).toBeNull();
  });
});
