import { act, fireEvent, render, screen, within } from '@testing-library/react';
import { beforeEach, describe, expect, it, vi } from 'vitest';
import type { ChatThread, ConversationMessage } from '../domain';
import { App } from '../root/App';
import { installFakeCore } from '../testSupport/fakeCore';

const THREADS_KEY = 'quorvex_chat_threads';
const ALPHA: ChatThread = {
  id: 't-a',
  title: 'Alpha',
  messages: [
    { role: 'user', content: 'Alpha' },
    { role: 'assistant', content: 'Alpha!', queryId: 'q-a', streaming: false },
  ],
  createdAt: 1,
  updatedAt: 1,
};

const advance = (ms = 0) => act(() => vi.advanceTimersByTimeAsync(ms));
const storedThreads = () => JSON.parse(localStorage.getItem(THREADS_KEY) ?? '[]') as ChatThread[];
const shownMessages = () => screen.queryAllByRole('article').map((article) => article.textContent);
const click = (name: string | RegExp) => fireEvent.click(screen.getByRole('button', { name }));

async function openMainView(threads: ChatThread[] = [ALPHA], beforeStart = () => {}) {
  localStorage.setItem('quorvex_privacy_accepted', 'true');
  localStorage.setItem('quorvex_language_selected', 'true');
  localStorage.setItem(THREADS_KEY, JSON.stringify(threads));
  beforeStart();
  // The relay never answers: the tests play the reply's chunks themselves.
  const core = installFakeCore({ secrets: { quorvex_api_key: 'qvx_live_abcdefgh' }, query: 'held' });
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
  return { chunk, send };
}

const openSidebar = () => {
  click(/History/);
  return within(screen.getByTestId('history-sidebar'));
};

function openSaved(title: string) {
  fireEvent.click(openSidebar().getByRole('button', { name: new RegExp(title) }));
}

beforeEach(() => {
  vi.useFakeTimers();
});

describe('the open conversation is saved', () => {
  const leave = {
    Home: () => click(/Home/),
    'leaving the page': () => act(() => void window.dispatchEvent(new Event('pagehide'))),
  };

  it.each([
    { how: 'Home' as const, open: 'a reopened thread' },
    { how: 'leaving the page' as const, open: 'a reopened thread' },
    { how: 'Home' as const, open: 'nothing' },
    { how: 'leaving the page' as const, open: 'nothing' },
  ])('on $how with $open open', async ({ how, open }) => {
    const reopened = open !== 'nothing';
    await openMainView();
    if (reopened) {
      openSaved('Alpha');
      expect(storedThreads()).toEqual([]);
    }
    leave[how]();
    await advance();

    const stored = storedThreads();
    expect(stored.map((thread) => [thread.title, thread.messages])).toEqual([['Alpha', ALPHA.messages]]);
    // A reopened conversation comes back as a new thread; an empty one leaves the list alone.
    expect(stored[0].id === ALPHA.id).toBe(!reopened);
    if (how === 'Home') {
      click('Start Chatting');
      expect(shownMessages()).toEqual([]);
      expect(openSidebar().getByText('1 chats saved')).toBeTruthy();
    }
  });

  it.each([
    { action: 'New Chat', run: () => click(/New Chat/) },
    { action: 'opening another thread', run: () => click(/Alpha/) },
  ])('with the reply that ended just before $action', async ({ action, run }) => {
    const chat = await openMainView();
    await chat.send('Hello');
    if (action !== 'New Chat') openSidebar();
    // The end of the reply and the click land together, before anything is drawn.
    act(() => {
      chat.chunk({ event_type: 'text_delta', text: 'Hi there' });
      chat.chunk({ event_type: 'stream_complete' });
      run();
    });
    await advance();
    expect(storedThreads()[0].messages).toEqual([
      { role: 'user', content: 'Hello' },
      { role: 'assistant', content: 'Hi there', queryId: 'q-1', streaming: false },
    ]);
  });
});

describe('a saved reply', () => {
  it('is stored finished when New Chat comes during it, and reopens with its feedback buttons', async () => {
    const chat = await openMainView([]);
    await chat.send('Hello');
    act(() => chat.chunk({ event_type: 'text_delta', text: 'Half a repl' }));
    await advance(120);
    expect(shownMessages()).toEqual(['YouHello', 'AIHalf a repl▊']);

    click(/New Chat/);
    await advance();
    expect(storedThreads()[0].messages[1]).toEqual({ role: 'assistant', content: 'Half a repl', queryId: 'q-1', streaming: false });
    openSaved('Hello');
    expect(shownMessages()).toEqual(['YouHello', 'AIHalf a repl👍👎']);
  });

  it('stored as streaming by an older version reads back finished', async () => {
    const streaming: ConversationMessage = { role: 'assistant', content: 'Cut off', queryId: 'q-old', streaming: true };
    await openMainView([{ ...ALPHA, messages: [ALPHA.messages[0], streaming] }]);
    openSaved('Alpha');
    expect(shownMessages()).toEqual(['YouAlpha', 'AICut off👍👎']);
  });
});

describe('a history that cannot be written', () => {
  it('is told once in the chat with the reason, and kept in memory', async () => {
    const chat = await openMainView([ALPHA], () => {
      const setItem = Storage.prototype.setItem;
      vi.spyOn(Storage.prototype, 'setItem').mockImplementation(function (this: Storage, key: string, value: string) {
        if (key === THREADS_KEY) throw new DOMException('The quota has been exceeded.', 'QuotaExceededError');
        setItem.call(this, key, value);
      });
    });
    await chat.send('First');
    click(/New Chat/);
    await advance();
    expect(shownMessages()).toEqual([
      'SystemChat history could not be saved; your chats are kept only until the app is closed. Reason: The quota has been exceeded.',
    ]);

    openSaved('Alpha');
    await advance();
    expect(shownMessages()).toEqual(['YouAlpha', 'AIAlpha!👍👎']);
    const sidebar = openSidebar();
    expect(sidebar.getByText('2 chats saved')).toBeTruthy();
    expect(sidebar.getByRole('button', { name: /First/ })).toBeTruthy();
    expect(storedThreads()).toEqual([ALPHA]);
  });
});
