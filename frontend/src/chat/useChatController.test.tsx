import { act, renderHook } from '@testing-library/react';
import { useRef, useState } from 'react';
import { describe, expect, it } from 'vitest';
import { createI18n } from '../i18n/setup';
import { initialMainViewState, type MainViewState } from '../root/mainViewState';
import { installFakeCore } from '../testSupport/fakeCore';
import { declineEveryPrompt } from './jiraHook';
import { useChatController } from './useChatController';

const t = createI18n('en').t;

/** The controller over a state of its own, as the root of the interface holds it. */
function harness(start: Partial<MainViewState> = {}) {
  return renderHook(() => {
    const [state, setState] = useState<MainViewState>(() => ({ ...initialMainViewState(), apiKey: 'qvx_live_abcdefgh', ...start }));
    const latest = useRef(state);
    latest.current = state;
    const update = (change: Partial<MainViewState> | ((current: MainViewState) => Partial<MainViewState>)) =>
      setState((current) => ({ ...current, ...(typeof change === 'function' ? change(current) : change) }));
    return { state, chat: useChatController({ state: latest, update, t, jiraHook: declineEveryPrompt }) };
  });
}

const logOf = (state: MainViewState) => state.debugLog.map(({ type, message, data }) => ({ type, message, data }));

describe('the debug log of a prompt', () => {
  it('records the prompt cut at 80 characters, the started query and the feedback given', async () => {
    installFakeCore({ query: () => ({ query_id: 'q-1', model: 'quorvex-api', provider: 'relay', remaining_credits: null }) });
    const prompt = `${'x'.repeat(79)}yz and more`;
    const { result } = harness({
      messages: [
        { role: 'user', content: 'before' },
        { role: 'system', content: 'status' },
        { role: 'assistant', content: 'reply' },
      ],
      remainingCredits: 2,
    });
    await act(() => result.current.chat.send(prompt));
    act(() => result.current.chat.feedback('down', 3));

    expect(logOf(result.current.state)).toEqual([
      { type: 'request', message: `Sending prompt: "${'x'.repeat(79)}y..."`, data: { conversationLength: 2 } },
      { type: 'response', message: 'Query q-1 started', data: { model: 'quorvex-api', provider: 'relay' } },
      { type: 'info', message: 'Feedback: down on message 3', data: undefined },
    ]);
    // A null credit count leaves the known one alone.
    expect(result.current.state.remainingCredits).toBe(2);
  });

  it('adds the dots to a short prompt too, and reports a failure with its text', async () => {
    installFakeCore({
      query: () => {
        throw 'API returned 500: down';
      },
    });
    const { result } = harness();
    await act(() => result.current.chat.send('hi'));
    expect(logOf(result.current.state)).toEqual([
      { type: 'request', message: 'Sending prompt: "hi..."', data: { conversationLength: 0 } },
      { type: 'error', message: 'Query failed: API returned 500: down', data: undefined },
    ]);
    expect(result.current.state.messages.at(-1)).toEqual({ role: 'system', content: 'Error: API returned 500: down' });
  });

  it('in a plain browser shows the page’s own error, so the message starts with "Error: " twice', async () => {
    const { result } = harness();
    await act(() => result.current.chat.send('hi'));
    expect(result.current.state.messages.at(-1)).toEqual({
      role: 'system',
      content: 'Error: Error: sendQuery is not available outside the Loomi runtime. Please launch the native app.',
    });
    expect(result.current.state.loading).toBe(false);
    expect(result.current.state.requestPhase).toBe('error');
  });
});
