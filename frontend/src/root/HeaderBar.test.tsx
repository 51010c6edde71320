import { act, fireEvent, render, screen } from '@testing-library/react';
import { I18nextProvider } from 'react-i18next';
import { afterEach, describe, expect, it, vi } from 'vitest';
import { createI18n } from '../i18n/setup';
import { installFakeCore } from '../testSupport/fakeCore';
import { App } from './App';
import { HeaderBar } from './HeaderBar';

const noop = () => {};

function renderHeader(connected: boolean, relayUnreachable: boolean, language = 'en') {
  render(
    <I18nextProvider i18n={createI18n(language)}>
      <HeaderBar
        appVersion="0.4.4"
        connected={connected}
        relayUnreachable={relayUnreachable}
        remainingCredits={null}
        language={language}
        companion={null}
        settingsOpen={false}
        historyOpen={false}
        shareOpen={false}
        onLanguage={noop}
        onNewChat={noop}
        onHistory={noop}
        onShare={noop}
        onHome={noop}
        onSettings={noop}
      />
    </I18nextProvider>,
  );
  return screen.getByTestId('connection-badge');
}

describe('the connection badge', () => {
  it.each([
    { connected: true, unreachable: false, language: 'en', text: 'Quorvex API', colour: 'text-emerald-300', tip: null },
    { connected: true, unreachable: true, language: 'en', text: 'Relay unreachable', colour: 'text-red-300', tip: 'The relay could not be reached; the next answer reconnects.' },
    { connected: true, unreachable: true, language: 'de', text: 'Relay nicht erreichbar', colour: 'text-red-300', tip: /^Das Relay war nicht erreichbar/ },
    { connected: false, unreachable: false, language: 'en', text: 'Not Connected', colour: 'text-red-300', tip: null },
    // Without a key there is nothing to reach: not connected says more than unreachable.
    { connected: false, unreachable: true, language: 'en', text: 'Not Connected', colour: 'text-red-300', tip: null },
  ])('connected $connected, unreachable $unreachable ($language): "$text"', ({ connected, unreachable, language, text, colour, tip }) => {
    const badge = renderHeader(connected, unreachable, language);
    expect(badge.textContent).toBe(text);
    expect(badge.className).toContain(colour);
    if (tip === null) expect(badge.getAttribute('title')).toBeNull();
    else expect(badge.getAttribute('title')).toMatch(tip);
  });
});

describe('the title', () => {
  it('is the product name, whole, where there is room', () => {
    renderHeader(true, false);
    const title = screen.getByTestId('app-title');
    expect(title.dataset.form).toBe('full');
    expect(title.textContent).toBe('Nimbo Zorbi Coding');
  });
});

describe('after the relay could not be reached', () => {
  const DOWN = 'All inference endpoints failed: All endpoints exhausted: http://127.0.0.1:9/production: Could not connect to server';
  const flush = () => act(() => vi.advanceTimersByTimeAsync(0));

  afterEach(() => {
    vi.useRealTimers();
  });

  async function send(text: string) {
    const composer = screen.getByPlaceholderText('Ask anything...');
    fireEvent.change(composer, { target: { value: text } });
    fireEvent.keyDown(composer, { key: 'Enter' });
    await flush();
  }

  it.each([
    { next: 'an answer', outcome: { answer: { query_id: 'q2', model: 'm', provider: 'p', remaining_credits: 42 } } },
    // The relay answered, if only to refuse: it was reached.
    { next: 'a refusal', outcome: { fail: 'API returned 401: {"error":"Invalid API key"}' } },
  ])('says "Relay unreachable" until $next from the relay', async ({ outcome }) => {
    vi.useFakeTimers();
    localStorage.setItem('quorvex_privacy_accepted', 'true');
    localStorage.setItem('quorvex_language_selected', 'true');
    const pending: { answer: (value: unknown) => void; fail: (reason: unknown) => void }[] = [];
    installFakeCore({
      secrets: { quorvex_api_key: 'qvx_live_testkey1' },
      query: () => new Promise((answer, fail) => pending.push({ answer, fail })),
    });
    render(<App />);
    await flush();
    fireEvent.click(screen.getByRole('button', { name: 'Start Chatting' }));
    await flush();
    const badge = () => screen.getByTestId('connection-badge');
    expect(badge().textContent).toBe('Quorvex API');

    await send('hello');
    pending[0].fail(DOWN);
    await flush();
    expect(badge().textContent).toBe('Relay unreachable');
    expect(badge().dataset.reachable).toBe('false');

    // Still unreachable while the next query waits for its answer.
    await act(() => vi.advanceTimersByTimeAsync(3000));
    await send('again');
    expect(badge().textContent).toBe('Relay unreachable');

    if ('answer' in outcome) pending[1].answer(outcome.answer);
    else pending[1].fail(outcome.fail);
    await flush();
    expect(badge().textContent).toBe('Quorvex API');
    expect(badge().dataset.reachable).toBe('true');
    expect(badge().className).toContain('text-emerald-300');
  });
});
