import { act, fireEvent, render, screen, within } from '@testing-library/react';
import { describe, expect, it, vi } from 'vitest';
import type { ChatThread } from '../domain';
import { App } from '../root/App';
import { commandsCalled, installFakeCore } from '../testSupport/fakeCore';

const HOUR = 3_600_000;

function saved(id: string, title: string, hoursAgo: number): ChatThread {
  const at = Date.now() - hoursAgo * HOUR;
  return {
    id,
    title,
    messages: [
      { role: 'user', content: `${title} question` },
      { role: 'assistant', content: `${title} answer` },
    ],
    createdAt: at,
    updatedAt: at,
  };
}

const storedTitles = () => (JSON.parse(localStorage.getItem('quorvex_chat_threads') ?? '[]') as ChatThread[]).map((thread) => thread.title);
const shownMessages = () => screen.queryAllByRole('article').length;
const sidebar = () => screen.queryByTestId('history-sidebar');

async function openMainView(threads: ChatThread[]) {
  localStorage.setItem('quorvex_privacy_accepted', 'true');
  localStorage.setItem('quorvex_language_selected', 'true');
  localStorage.setItem('quorvex_chat_threads', JSON.stringify(threads));
  const core = installFakeCore({ secrets: { quorvex_api_key: 'qvx_live_abcdefgh' } });
  render(<App />);
  fireEvent.click(await screen.findByRole('button', { name: 'Start Chatting' }));
  await act(async () => {});
  return core;
}

const openSidebar = () => {
  fireEvent.click(screen.getByRole('button', { name: 'History' }));
  return within(screen.getByTestId('history-sidebar'));
};

describe('closing the history sidebar', () => {
  it.each([
    { how: 'Escape', close: () => fireEvent.keyDown(window, { key: 'Escape' }), closes: true },
    { how: 'a click outside it', close: () => fireEvent.click(screen.getByTestId('history-backdrop')), closes: true },
    { how: 'its arrow', close: () => fireEvent.click(screen.getByRole('button', { name: '←' })), closes: true },
    { how: 'another key', close: () => fireEvent.keyDown(window, { key: 'Enter' }), closes: false },
    { how: 'a click inside it', close: () => fireEvent.click(screen.getByRole('heading', { name: 'Chat History' })), closes: false },
  ])('with $how: closed = $closes, the open conversation untouched', async ({ close, closes }) => {
    await openMainView([saved('t-a', 'Alpha', 1), saved('t-b', 'Beta', 2)]);
    fireEvent.click(openSidebar().getByRole('button', { name: /Alpha/ }));
    openSidebar();
    close();
    expect(sidebar() === null).toBe(closes);
    expect(shownMessages()).toBe(2);
    expect(storedTitles()).toEqual(['Beta']);
  });
});

describe("the sidebar's + New Chat", () => {
  it.each([
    { open: 'a reopened conversation', reopen: true, shownAfter: 0, titles: ['Alpha question', 'Beta'] },
    { open: 'nothing', reopen: false, shownAfter: 0, titles: ['Alpha', 'Beta'] },
  ])('with $open open: saves it, empties the chat and closes the sidebar', async ({ reopen, shownAfter, titles }) => {
    await openMainView([saved('t-a', 'Alpha', 1), saved('t-b', 'Beta', 2)]);
    if (reopen) fireEvent.click(openSidebar().getByRole('button', { name: /Alpha/ }));
    fireEvent.change(screen.getByPlaceholderText('Ask anything...'), { target: { value: 'half typed' } });
    fireEvent.click(openSidebar().getByRole('button', { name: '+ New Chat' }));
    expect(sidebar()).toBeNull();
    expect(shownMessages()).toBe(shownAfter);
    expect(storedTitles()).toEqual(titles);
    expect((screen.getByPlaceholderText('Ask anything...') as HTMLTextAreaElement).value).toBe('');
  });
});

describe('the sidebar with nothing to list', () => {
  it.each([
    { threads: [], query: '', text: 'No saved chats yet. New Chat keeps the open conversation here.', rows: 0 },
    { threads: [saved('t-a', 'Alpha', 1)], query: 'zeta', text: 'No chats match “zeta”.', rows: 0 },
    { threads: [saved('t-a', 'Alpha', 1)], query: '  zeta  ', text: 'No chats match “zeta”.', rows: 0 },
    { threads: [saved('t-a', 'Alpha', 1)], query: 'ALP', text: null, rows: 1 },
    { threads: [saved('t-a', 'Alpha', 1)], query: '   ', text: null, rows: 1 },
  ])('searching "$query" in $threads.length chats says $text', async ({ threads, query, text, rows }) => {
    await openMainView(threads);
    const panel = openSidebar();
    fireEvent.change(panel.getByPlaceholderText('Search…'), { target: { value: query } });
    expect(panel.queryByTestId('history-empty')?.textContent ?? null).toBe(text);
    expect(panel.queryAllByRole('listitem')).toHaveLength(rows);
    expect(panel.getByText(`${threads.length} chats saved`)).toBeTruthy();
  });
});

describe("the header's companion badge", () => {
  it('opens the companion window, and a refusal only reaches the console', async () => {
    const errors = vi.spyOn(console, 'error').mockImplementation(() => {});
    const core = await openMainView([]);
    const badge = await screen.findByTestId('companion-badge');
    expect(badge.tagName).toBe('BUTTON');
    fireEvent.click(badge);
    await act(async () => {});
    expect(commandsCalled(core.invoke, 'open_companion_window')).toEqual([{}]);
    // The stand-in core has no companion window to open: the chat carries on as it was.
    expect(errors).toHaveBeenCalledWith('Failed to open the companion window:', expect.anything());
    expect(shownMessages()).toBe(0);
  });
});
