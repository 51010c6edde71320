import { act, fireEvent, render, screen, within } from '@testing-library/react';
import { beforeEach, describe, expect, it, vi } from 'vitest';
import type { ChatThread } from '../domain';
import { App } from '../root/App';
import { commandsCalled, installFakeCore, type FakeCoreOptions } from '../testSupport/fakeCore';

const advance = (ms = 0) => act(() => vi.advanceTimersByTimeAsync(ms));
const shownMessages = () => screen.queryAllByRole('article').map((article) => article.textContent);

async function openMainView(options: FakeCoreOptions = {}) {
  localStorage.setItem('quorvex_privacy_accepted', 'true');
  localStorage.setItem('quorvex_language_selected', 'true');
  const core = installFakeCore({ secrets: { quorvex_api_key: 'qvx_live_abcdefgh' }, ...options });
  render(<App />);
  await advance();
  fireEvent.click(screen.getByRole('button', { name: 'Start Chatting' }));
  await advance();
  return core;
}

const OLD: ChatThread = {
  id: 'thread-1700000000000-old001',
  title: 'From before the store',
  messages: [{ role: 'user', content: 'From before the store' }],
  createdAt: 1_700_000_000_000,
  updatedAt: 1_700_000_000_000,
};

beforeEach(() => {
  vi.useFakeTimers();
});

describe('the history at start', () => {
  it.each([
    {
      notice: 'moved_aside',
      state: 'ready',
      moved_to: '/home/ada/.local/share/com.quorvex.loomi/history.sqlite3.corrupt-20250101T000000Z',
      detail: null,
      told: 'The chat history file was damaged, so it was moved aside to /home/ada/.local/share/com.quorvex.loomi/history.sqlite3.corrupt-20250101T000000Z and a new, empty history was started.',
    },
    {
      notice: 'newer_version',
      state: 'read_only',
      moved_to: null,
      detail: null,
      told: 'The chat history was saved by a newer version of the app. Your saved chats can be read, but new chats will not be saved.',
    },
    {
      notice: 'in_use',
      state: 'unavailable',
      moved_to: null,
      detail: null,
      told: 'The chat history is in use by another copy of the app that is running. New chats are kept in memory and saved once that copy is closed.',
    },
    {
      notice: 'failed',
      state: 'unavailable',
      moved_to: null,
      detail: 'unable to open database file',
      told: 'The chat history could not be opened: unable to open database file\nNew chats are kept in memory only.',
    },
  ])('tells the notice "$notice" once in the chat, and a notice alone is saved as no conversation', async ({ notice, state, moved_to, detail, told }) => {
    const core = await openMainView({ historyStatus: { state, notice, moved_to, detail } });
    expect(shownMessages()).toEqual([`System${told}`]);
    expect(commandsCalled(core.invoke, 'history_status')).toHaveLength(1);
    fireEvent.click(screen.getByRole('button', { name: /New Chat/ }));
    await advance(3000);
    expect(commandsCalled(core.invoke, 'history_save_messages')).toEqual([]);
  });

  it('says nothing of a store that is ready', async () => {
    await openMainView();
    expect(shownMessages()).toEqual([]);
  });

  it('a store that cannot be written, once told, needs no second message when a write fails', async () => {
    const core = await openMainView({
      historyStatus: { state: 'unavailable', notice: 'in_use', moved_to: null, detail: null },
      query: () => new Promise(() => {}),
    });
    core.history.failWrites('the history is in use by another running copy');
    fireEvent.change(screen.getByPlaceholderText('Ask anything...'), { target: { value: 'Hello' } });
    fireEvent.click(screen.getByRole('button', { name: 'Send' }));
    await advance();
    expect(commandsCalled(core.invoke, 'history_save_messages').length).toBeGreaterThan(0);
    expect(shownMessages()).toHaveLength(2);
    expect(shownMessages()[1]).toBe('YouHello');
  });

  it('moves the history of an earlier version into the store, and the sidebar lists it', async () => {
    localStorage.setItem('quorvex_chat_threads', JSON.stringify([OLD]));
    const core = await openMainView();
    expect(commandsCalled(core.invoke, 'history_import')).toEqual([{ threads: [OLD] }]);
    expect(localStorage.getItem('quorvex_chat_threads')).toBeNull();
    fireEvent.click(screen.getByRole('button', { name: /History/ }));
    await advance();
    const sidebar = within(screen.getByTestId('history-sidebar'));
    expect(sidebar.getByRole('button', { name: /From before the store/ })).toBeTruthy();
    expect(sidebar.getByText('1 chat saved')).toBeTruthy();
  });

  it('leaves an earlier history it cannot read where it is, and says so once', async () => {
    localStorage.setItem('quorvex_chat_threads', '{"broken": ');
    const core = await openMainView();
    expect(shownMessages()).toEqual([
      'SystemThe chat history saved by an earlier version could not be read, so it was not moved. It has been left as it was.',
    ]);
    expect(localStorage.getItem('quorvex_chat_threads')).toBe('{"broken": ');
    expect(commandsCalled(core.invoke, 'history_import')).toEqual([]);
  });
});
