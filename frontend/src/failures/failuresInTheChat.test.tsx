import { act, fireEvent, render, renderHook, screen, within } from '@testing-library/react';
import { useCallback, useRef, useState } from 'react';
import { beforeEach, describe, expect, it, vi } from 'vitest';
import { declineEveryPrompt } from '../chat/jiraHook';
import { useChatController } from '../chat/useChatController';
import { createI18n } from '../i18n/setup';
import { App } from '../root/App';
import { initialMainViewState, type MainViewState } from '../root/mainViewState';
import { useRelayKey } from '../settings/useRelayKey';
import { installFakeCore } from '../testSupport/fakeCore';

const ONBOARDED = { quorvex_privacy_accepted: 'true', quorvex_language_selected: 'true' };
const KEY = 'qvx_live_testkey1';
const REFUSED = (ms: number) =>
  `http://127.0.0.1:9/production: HTTP request failed: Couldn't connect to server: Failed to connect to 127.0.0.1 port 9 after ${ms} ms: Couldn't connect to server`;
const DOWN = `All inference endpoints failed: All endpoints exhausted: ${REFUSED(0)}; ${REFUSED(1)}; ${REFUSED(0)}`;
const NOT_REACHED = 'Could not reach the Quorvex relay. Check your connection and try again.';

/** A relay query the test fails or answers when it likes. */
function heldQuery() {
  const calls: { answer: (value: unknown) => void; fail: (reason: unknown) => void }[] = [];
  const query = () => new Promise((answer, fail) => calls.push({ answer, fail }));
  return { calls, query };
}

const flush = () => act(() => vi.advanceTimersByTimeAsync(0));
const lastSystem = () => screen.getAllByRole('article').filter((article) => article.dataset.role === 'system').at(-1)!;
/** The words of a message's bubble, without its Details toggle, what it opens or an action button. */
function bubbleText(article: HTMLElement) {
  const bubble = article.querySelector('div')!.cloneNode(true) as HTMLElement;
  bubble.querySelectorAll('button, [data-testid="failure-details"]').forEach((part) => part.remove());
  return bubble.textContent;
}

async function openMainView(options: Parameters<typeof installFakeCore>[0] = {}) {
  for (const [key, value] of Object.entries(ONBOARDED)) localStorage.setItem(key, value);
  const core = installFakeCore(options);
  render(<App />);
  await flush();
  fireEvent.click(screen.getByRole('button', { name: 'Start Chatting' }));
  await flush();
  return core;
}

async function send(text: string) {
  const composer = screen.getByPlaceholderText('Ask anything...');
  fireEvent.change(composer, { target: { value: text } });
  fireEvent.keyDown(composer, { key: 'Enter' });
  await flush();
}

beforeEach(() => {
  vi.useFakeTimers();
});

describe('a failure told in the chat', () => {
  it.each([
    {
      how: 'a refused key',
      failure: 'Key validation failed: {"error":"Invalid API key"}',
      shown: 'API key validation failed: Invalid API key',
    },
    // A relay's refusal whose body happens to name a network reason is still a refusal.
    { how: 'a refusal naming a network reason', failure: 'Key validation failed: {"error":"Retry budget exceeded"}', shown: 'API key validation failed: Retry budget exceeded' },
    { how: 'a refused key, short', failure: 'Invalid API key', shown: 'API key validation failed: Invalid API key', whole: true },
  ])('on Connect, $how: shows "$shown", marks the key field invalid and keeps the whole text behind Details', async ({ failure, shown, whole }) => {
    await openMainView({ secrets: {}, validate: () => Promise.reject(failure) });
    const field = screen.getByPlaceholderText(/^Quorvex API key/);
    expect(field.getAttribute('aria-invalid')).toBe('false');
    fireEvent.change(field, { target: { value: 'qvx_live_wrongkey' } });
    fireEvent.click(screen.getByRole('button', { name: 'Connect' }));
    await flush();

    expect(field.getAttribute('aria-invalid')).toBe('true');
    const message = lastSystem();
    expect(bubbleText(message)).toBe(shown);
    const toggle = within(message).queryByRole('button', { name: 'Details' });
    expect(toggle === null).toBe(whole === true);
    if (toggle) {
      fireEvent.click(toggle);
      expect(within(message).getByTestId('failure-details').textContent).toBe(failure);
      expect(toggle.getAttribute('aria-expanded')).toBe('true');
    }
    // Any edit takes the invalid mark away again, with the verdict it belonged to.
    fireEvent.change(field, { target: { value: 'qvx_live_wrongkey2' } });
    expect(field.getAttribute('aria-invalid')).toBe('false');
  });

  it.each([
    {
      how: 'no endpoint answered',
      failure: `Key validation failed: ${DOWN.slice('All inference endpoints failed: '.length)}`,
      shown: "The relay could not be reached to check the key: Couldn't connect to server",
    },
    { how: 'the time for retries ran out', failure: 'Key validation failed: Retry budget exceeded', shown: 'The relay could not be reached to check the key: Key validation failed: Retry budget exceeded' },
    {
      how: 'a firewall answered 403',
      failure: 'Key validation failed: HTTP 403 from http://127.0.0.1:9/production \u2014 WAF/auth block',
      shown: 'The relay could not be reached to check the key: Key validation failed: HTTP 403 from http://127.0.0.1:9/production \u2014 WAF/auth block',
    },
  ])('on Connect, when $how: the key is neither refused nor accepted, stays as typed, and Connect tries again', async ({ failure, shown }) => {
    const answers = [() => Promise.reject(failure), () => Promise.resolve()];
    const core = await openMainView({ secrets: {}, validate: () => answers.shift()!() });
    const field = screen.getByPlaceholderText(/^Quorvex API key/) as HTMLInputElement;
    fireEvent.change(field, { target: { value: 'qvx_live_typed' } });
    fireEvent.click(screen.getByRole('button', { name: 'Connect' }));
    await flush();

    expect(bubbleText(lastSystem())).toBe(shown);
    expect(screen.queryByText(/API key validation failed/)).toBeNull();
    expect(field.getAttribute('aria-invalid')).toBe('false');
    expect(field.value).toBe('qvx_live_typed');
    expect(screen.getByTestId('relay-not-reached').textContent).toBe(
      'The relay could not be reached, so the key was not checked. It stays as typed; press Connect to try again.',
    );
    expect(screen.getByTestId('connection-badge').textContent).toBe('Not Connected');
    expect(core.secrets.has('quorvex_api_key')).toBe(false);

    fireEvent.click(screen.getByRole('button', { name: 'Connect' }));
    await flush();
    expect(screen.getByTestId('connection-badge').textContent).toBe('Quorvex API');
    expect(screen.queryByTestId('relay-not-reached')).toBeNull();
    expect(core.secrets.get('quorvex_api_key')).toBe('qvx_live_typed');
  });

  it.each([
    {
      how: 'the relay refuses the key',
      failure: 'API returned 401: {"error":"Invalid API key"}',
      shown: 'The Quorvex relay refused your API key. Check the key in Settings.',
      unreachable: false,
    },
    // Three attempts that failed alike are told once under Details, with their count.
    { how: 'the query reaches no endpoint', failure: DOWN, shown: NOT_REACHED, unreachable: true, lead: 'All inference endpoints failed: All endpoints exhausted:', reasons: [[REFUSED(0), '×3']] },
    { how: 'the stream reports an error', chunk: true, failure: 'overloaded\nretry later', shown: 'Error: overloaded', unreachable: false },
  ])('when $how: shows "$shown" with Details, and the connection badge tells whether the relay was reached', async ({ failure, shown, unreachable, chunk, lead, reasons }) => {
    const relay = heldQuery();
    const core = await openMainView({ secrets: { quorvex_api_key: KEY }, query: relay.query });
    await send('hello');
    if (chunk) {
      act(() => core.emit('stream-chunk', { event_type: 'error', query_id: 'q1', error: failure }));
      await act(() => vi.advanceTimersByTimeAsync(120));
    } else {
      relay.calls[0].fail(failure);
      await flush();
    }

    const message = lastSystem();
    expect(bubbleText(message)).toBe(shown);
    fireEvent.click(within(message).getByRole('button', { name: 'Details' }));
    const details = within(message).getByTestId('failure-details');
    if (reasons) {
      expect(details.querySelector('p')!.textContent).toBe(lead);
      const listed = within(details).getAllByTestId('failure-reason');
      expect(listed.map((item) => [item.children[1].textContent, within(item).queryByTestId('failure-repeats')?.textContent?.trim() ?? null])).toEqual(reasons);
    } else {
      expect(details.textContent).toBe(failure);
    }

    const badge = screen.getByTestId('connection-badge');
    expect(badge.textContent).toBe(unreachable ? 'Relay unreachable' : 'Quorvex API');
    expect(badge.dataset.reachable).toBe(String(!unreachable));
    expect(badge.className.includes('text-red-300')).toBe(unreachable);
    expect(badge.className.includes('text-emerald-300')).toBe(!unreachable);

    // The next query that is answered shows the relay reached again.
    await act(() => vi.advanceTimersByTimeAsync(3000));
    await send('again');
    relay.calls.at(-1)!.answer({ query_id: 'q2', model: 'm', provider: 'p' });
    await flush();
    expect(screen.getByTestId('connection-badge').dataset.reachable).toBe('true');
  });
});

const t = createI18n('en').t;
const noSavedKey = async () => null;

/** The chat's and the key's hooks over one state of their own, as the root holds it. */
function harness() {
  return renderHook(() => {
    const [state, setState] = useState<MainViewState>(() => ({ ...initialMainViewState(), apiKey: KEY }));
    const latest = useRef(state);
    latest.current = state;
    // Stable, as the root's is: the key's hook asks for the saved key again when either changes.
    const update = useCallback(
      (change: Partial<MainViewState> | ((current: MainViewState) => Partial<MainViewState>)) =>
        setState((current) => ({ ...current, ...(typeof change === 'function' ? change(current) : change) })),
      [],
    );
    const chat = useChatController({ state: latest, update, t, jiraHook: declineEveryPrompt });
    const key = useRelayKey({ state, update, t, savedKey: noSavedKey });
    return { state, chat, key };
  });
}

describe('the debug log keeps what the chat shortens', () => {
  it.each([
    {
      how: 'a refused key',
      setup: { validate: () => Promise.reject('Key validation failed: {"error":"Invalid API key"}') },
      run: (hooks: ReturnType<typeof harness>['result']) => hooks.current.key.connect(),
      entry: { type: 'error', message: 'Key check failed: Key validation failed: {"error":"Invalid API key"}' },
      shown: 'API key validation failed: Invalid API key',
    },
    {
      how: 'a failed query',
      setup: { query: () => Promise.reject(DOWN) },
      run: (hooks: ReturnType<typeof harness>['result']) => hooks.current.chat.send('hello'),
      entry: { type: 'error', message: `Query failed: ${DOWN}` },
      shown: NOT_REACHED,
    },
  ])('$how: the full text is logged, the short one shown', async ({ setup, run, entry, shown }) => {
    vi.useRealTimers();
    installFakeCore(setup);
    const { result } = harness();
    await act(() => run(result));
    const { debugLog, messages } = result.current.state;
    expect(debugLog.map(({ type, message }) => ({ type, message }))).toContainEqual(entry);
    expect(messages.at(-1)).toEqual({ role: 'system', content: shown });
  });
});
