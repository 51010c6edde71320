import { act, fireEvent, render, screen, within } from '@testing-library/react';
import { beforeEach, describe, expect, it, vi } from 'vitest';
import type { ChatThread } from '../domain';
import { App } from '../root/App';
import { commandsCalled, installFakeCore, type FakeCoreOptions } from '../testSupport/fakeCore';
import { RETRY_MS } from './historyWriter';

const ALPHA: ChatThread = {
  id: 'thread-1760000000000-alpha1',
  title: 'Alpha',
  messages: [
    { role: 'user', content: 'Alpha' },
    { role: 'assistant', content: 'Alpha!', queryId: 'q-a', streaming: false },
  ],
  createdAt: 1_760_000_000_000,
  updatedAt: 1_760_000_000_000,
};

const advance = (ms = 0) => act(() => vi.advanceTimersByTimeAsync(ms));
const shownMessages = () => screen.queryAllByRole('article').map((article) => article.textContent);
const click = (name: string | RegExp) => fireEvent.click(screen.getByRole('button', { name }));

/** A relay query the test answers or fails when it likes; its reply comes as chunks the test plays. */
function heldQuery() {
  const calls: { answer: (value: unknown) => void; fail: (reason: unknown) => void }[] = [];
  const query = () => new Promise((answer, fail) => calls.push({ answer, fail }));
  return { calls, query };
}

async function openMainView(options: FakeCoreOptions = {}) {
  localStorage.setItem('quorvex_privacy_accepted', 'true');
  localStorage.setItem('quorvex_language_selected', 'true');
  const relay = heldQuery();
  const core = installFakeCore({ secrets: { quorvex_api_key: 'qvx_live_abcdefgh' }, query: relay.query, ...options });
  render(<App />);
  await advance();
  click('Start Chatting');
  await advance();
  const chunk = (fields: Record<string, unknown>) => core.emit('stream-chunk', { query_id: 'q-1', ...fields });
  const send = async (text: string) => {
    fireEvent.change(screen.getByPlaceholderText('Ask anything...'), { target: { value: text } });
    click('Send');
    await advance();
  };
  /** The whole reply at once, so the composer is free again. */
  const reply = async (text: string) => {
    act(() => {
      chunk({ event_type: 'text_delta', text });
      chunk({ event_type: 'stream_complete' });
    });
    await advance();
  };
  /** Each write: where it starts and its messages as "content:status". */
  const writes = () =>
    commandsCalled(core.invoke, 'history_save_messages').map((args) => {
      const { conversationId, startPosition, messages } = args as { conversationId: string; startPosition: number; messages: { content: string; status: string }[] };
      return { conversationId, startPosition, messages: messages.map((message) => `${message.content}:${message.status}`) };
    });
  const stored = () => core.history.threads().map((thread) => [thread.id, thread.messages.map((message) => message.content)]);
  return { core, relay, chunk, send, reply, writes, stored };
}

async function openFromSidebar(title: string) {
  click(/History/);
  await advance();
  fireEvent.click(within(screen.getByTestId('history-sidebar')).getByRole('button', { name: new RegExp(title) }));
  await advance();
}

beforeEach(() => {
  vi.useFakeTimers();
});

describe('the open conversation is written as its messages become final', () => {
  it('writes the prompt at Send and the reply once, at its end, under an id of its own', async () => {
    const chat = await openMainView();
    await chat.send('Hello');
    expect(chat.writes()).toEqual([{ conversationId: expect.stringMatching(/^thread-\d+-[0-9a-z]{1,6}$/), startPosition: 0, messages: ['Hello:done'] }]);

    for (const text of ['Hi ', 'there', ', friend']) {
      act(() => chat.chunk({ event_type: 'text_delta', text }));
      await advance(120);
    }
    expect(chat.writes()).toHaveLength(1);
    act(() => chat.chunk({ event_type: 'stream_complete' }));
    await advance();
    const [first, second] = chat.writes();
    expect(second).toEqual({ conversationId: first.conversationId, startPosition: 1, messages: ['Hi there, friend:done'] });
    expect(chat.stored()).toEqual([[first.conversationId, ['Hello', 'Hi there, friend']]]);
  });

  it.each([
    {
      end: 'Stop',
      act: async () => click('Stop'),
      written: ['Half a repl:stopped', 'Request stopped by user.:done'],
    },
    {
      end: 'an error chunk',
      act: async (chat: Awaited<ReturnType<typeof openMainView>>) => act(() => chat.chunk({ event_type: 'error', error: 'relay says no' })),
      written: ['Half a repl:failed', 'Error: relay says no:done'],
    },
    {
      end: 'a failed query',
      act: async (chat: Awaited<ReturnType<typeof openMainView>>) => chat.relay.calls[0].fail('connection reset'),
      written: ['Half a repl:failed', 'Error: connection reset:done'],
    },
  ])('marks the reply that $end ends, and writes it with the message that tells it', async ({ act: end, written }) => {
    const chat = await openMainView();
    await chat.send('Hello');
    act(() => chat.chunk({ event_type: 'text_delta', text: 'Half a repl' }));
    await advance(120);
    await end(chat);
    await advance();
    expect(screen.queryByTestId('streaming-cursor')).toBeNull();
    expect(chat.writes().at(-1)).toMatchObject({ startPosition: 1, messages: written });
  });

  it('tells a failed write once, with the reason, keeps the chat and writes it all once the store takes it', async () => {
    const chat = await openMainView();
    chat.core.history.failWrites('database or disk is full');
    await chat.send('First');
    await chat.reply('Reply');
    await chat.send('Second');
    await advance(RETRY_MS);
    const told = 'SystemThe chat history could not be saved: database or disk is full\nThe chat is kept in memory and will be saved when possible.';
    expect(shownMessages()).toEqual(['YouFirst', told, 'AIReply👍👎', 'YouSecond']);
    // Tried again, and nothing stored while the store refuses.
    expect(chat.writes().length).toBeGreaterThan(1);
    expect(chat.stored()).toEqual([]);

    chat.core.history.failWrites(null);
    await advance(RETRY_MS);
    expect(chat.stored()).toEqual([[expect.any(String), ['First', told.slice('System'.length), 'Reply', 'Second']]]);
    expect(shownMessages().filter((text) => text === told)).toHaveLength(1);
  });
});

describe('leaving the open conversation writes what is not yet written', () => {
  const leave = {
    'New Chat': () => click(/New Chat/),
    Home: () => click(/Home/),
    'leaving the page': () => void window.dispatchEvent(new Event('pagehide')),
    'opening another one': () => fireEvent.click(within(screen.getByTestId('history-sidebar')).getByRole('button', { name: /Alpha/ })),
  };

  it.each(Object.keys(leave) as (keyof typeof leave)[])('by %s, a streaming reply as partial', async (how) => {
    const chat = await openMainView({ history: [ALPHA] });
    await chat.send('Hello');
    act(() => chat.chunk({ event_type: 'text_delta', text: 'Half a repl' }));
    await advance(120);
    if (how === 'opening another one') {
      click(/History/);
      await advance();
    }
    act(() => leave[how]());
    await advance();
    const written = chat.writes().at(-1)!;
    expect(written).toMatchObject({ startPosition: 1, messages: ['Half a repl:partial'] });
    expect(chat.stored()).toContainEqual([written.conversationId, ['Hello', 'Half a repl']]);
  });

  it.each([
    { action: 'New Chat', run: () => click(/New Chat/) },
    { action: 'opening another conversation', run: () => click(/Alpha/) },
  ])('with the reply that ended in the same moment as $action: written whole', async ({ action, run }) => {
    const chat = await openMainView({ history: [ALPHA] });
    await chat.send('Hello');
    if (action !== 'New Chat') {
      click(/History/);
      await advance();
    }
    // The end of the reply and the click land together, before anything is drawn.
    act(() => {
      chat.chunk({ event_type: 'text_delta', text: 'Hi there' });
      chat.chunk({ event_type: 'stream_complete' });
      run();
    });
    await advance();
    expect(chat.writes().at(-1)?.messages).toEqual(['Hi there:done']);
    expect(chat.stored().find(([id]) => id !== ALPHA.id)?.[1]).toEqual(['Hello', 'Hi there']);
  });

  it('New Chat starts an empty conversation that has no id until its first message, and writes nothing for an empty one', async () => {
    const chat = await openMainView();
    click(/New Chat/);
    await advance();
    expect(chat.writes()).toEqual([]);
    await chat.send('One');
    await chat.reply('Yes');
    click(/New Chat/);
    await advance();
    await chat.send('Two');
    const ids = [...new Set(chat.writes().map((write) => write.conversationId))];
    expect(ids).toHaveLength(2);
    expect(chat.stored().map(([, messages]) => messages)).toEqual([['Two'], ['One', 'Yes']]);
  });
});

describe('a reopened conversation', () => {
  it('keeps its id: nothing is written on opening, and later messages follow its own', async () => {
    const chat = await openMainView({ history: [ALPHA] });
    await openFromSidebar('Alpha');
    expect(shownMessages()).toEqual(['YouAlpha', 'AIAlpha!👍👎']);
    expect(chat.writes()).toEqual([]);
    await chat.send('And more?');
    expect(chat.writes()).toEqual([{ conversationId: ALPHA.id, startPosition: 2, messages: ['And more?:done'] }]);
    expect(chat.stored()).toEqual([[ALPHA.id, ['Alpha', 'Alpha!', 'And more?']]]);
  });

  it('with a reply written while it streamed reopens it finished, with its feedback buttons', async () => {
    const chat = await openMainView();
    await chat.send('Hello');
    act(() => chat.chunk({ event_type: 'text_delta', text: 'Half a repl' }));
    await advance(120);
    expect(shownMessages()).toEqual(['YouHello', 'AIHalf a repl▊']);
    click(/New Chat/);
    await advance();
    await openFromSidebar('Hello');
    expect(shownMessages()).toEqual(['YouHello', 'AIHalf a repl👍👎']);
  });

  it('Home leaves it as it was, and the next chat is a new conversation', async () => {
    const chat = await openMainView({ history: [ALPHA] });
    await openFromSidebar('Alpha');
    click(/Home/);
    await advance();
    click('Start Chatting');
    await advance();
    expect(shownMessages()).toEqual([]);
    await chat.send('Fresh');
    expect(chat.stored().map(([id, messages]) => [id === ALPHA.id, messages])).toEqual([
      [false, ['Fresh']],
      [true, ['Alpha', 'Alpha!']],
    ]);
  });
});
