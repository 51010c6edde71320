import { act, fireEvent, render, screen, within } from '@testing-library/react';
import { beforeEach, describe, expect, it, vi } from 'vitest';
import type { ChatThread, ConversationMessage } from '../domain';
import { App } from '../root/App';
import { commandsCalled, installFakeCore } from '../testSupport/fakeCore';
import { FOUND_MARK_MS } from '../chat/useFoundMessage';
import { SEARCH_DELAY_MS } from './useHistorySearch';
import { ROW_HEIGHT } from './sidebarEntries';

const HOUR = 3_600_000;

function saved(id: string, title: string, hoursAgo: number, messages: number | ConversationMessage[] = 2): ChatThread {
  const at = Date.now() - hoursAgo * HOUR;
  return {
    id,
    title,
    messages: Array.isArray(messages)
      ? messages
      : Array.from({ length: messages }, (_, index) => ({ role: index % 2 ? 'assistant' : 'user', content: `${title} ${index}` })),
    createdAt: at,
    updatedAt: at,
  };
}

const advance = (ms = 0) => act(() => vi.advanceTimersByTimeAsync(ms));
const shownMessages = () => screen.queryAllByRole('article').map((article) => article.textContent);

async function openMainView(history: ChatThread[]) {
  localStorage.setItem('quorvex_privacy_accepted', 'true');
  localStorage.setItem('quorvex_language_selected', 'true');
  const core = installFakeCore({ secrets: { quorvex_api_key: 'qvx_live_abcdefgh' }, history, query: () => new Promise(() => {}) });
  render(<App />);
  await advance();
  fireEvent.click(screen.getByRole('button', { name: 'Start Chatting' }));
  await advance();
  return core;
}

const panel = () => within(screen.getByTestId('history-sidebar'));
type Panel = ReturnType<typeof panel>;

async function openSidebar() {
  fireEvent.click(screen.getByRole('button', { name: /History/ }));
  await advance();
  return panel();
}

async function search(sidebar: Panel, text: string) {
  fireEvent.change(sidebar.getByPlaceholderText('Search…'), { target: { value: text } });
  await advance(SEARCH_DELAY_MS);
}

const headings = (sidebar: Panel) => sidebar.queryAllByRole('heading', { level: 3 }).map((heading) => heading.textContent);
/** The conversations' rows, without the age groups' headings between them. */
const rowTitles = (sidebar: Panel) =>
  sidebar
    .queryAllByRole('listitem')
    .filter((row) => row.querySelector('h3') === null)
    .map((row) => row.querySelector('bdi')?.textContent);

beforeEach(() => {
  vi.useFakeTimers();
});

describe('the history sidebar', () => {
  it('groups by age, shows each row’s size, and counts every stored chat', async () => {
    await openMainView([
      saved('t1', 'Rust lifetimes', 1, 4),
      saved('t2', 'Parser bug', 36),
      saved('t3', 'CSS grid', 3 * 24),
      saved('t4', 'PARSER rewrite', 8 * 24),
      ...Array.from({ length: 8 }, (_, index) => saved(`x${index}`, `misc ${index}`, 9 * 24)),
    ]);
    const sidebar = await openSidebar();
    expect(headings(sidebar)).toEqual(['Today', 'Yesterday', 'This Week', 'Older']);
    expect(sidebar.getByRole('button', { name: /Rust lifetimes/ }).textContent).toBe('💬Rust lifetimes4 msgs');
    expect(rowTitles(sidebar).slice(0, 4)).toEqual(['Rust lifetimes', 'Parser bug', 'CSS grid', 'PARSER rewrite']);
    expect(sidebar.getByText('12 chats saved')).toBeTruthy();

    fireEvent.click(sidebar.getByRole('button', { name: '←' }));
    expect(screen.queryByTestId('history-sidebar')).toBeNull();
  });

  it('reads a page at a time as the list is scrolled, and draws only the rows near the view', async () => {
    const core = await openMainView(Array.from({ length: 130 }, (_, index) => saved(`t${index}`, `Chat ${index}`, 200 + index)));
    const sidebar = await openSidebar();
    const pages = () => commandsCalled(core.invoke, 'history_list').map((args) => [(args as { offset: number }).offset, (args as { limit: number }).limit]);
    expect(pages()).toEqual([[0, 50]]);
    const list = sidebar.getByTestId('history-list');
    const scrollTo = async (top: number) => {
      list.scrollTop = top;
      fireEvent.scroll(list);
      await advance(50);
    };
    await scrollTo(20 * ROW_HEIGHT);
    expect(pages()).toEqual([[0, 50], [50, 50]]);
    await scrollTo(70 * ROW_HEIGHT);
    expect(pages()).toEqual([[0, 50], [50, 50], [100, 50]]);
    await scrollTo(130 * ROW_HEIGHT);
    expect(pages()).toHaveLength(3);
    const drawn = rowTitles(sidebar);
    expect(drawn.at(-1)).toBe('Chat 129');
    expect(drawn.length).toBeLessThan(60);
    expect(sidebar.getByText('130 chats saved')).toBeTruthy();
  });

  it.each([
    { history: [], query: '', text: 'No saved chats yet. New Chat keeps the open conversation here.', rows: 0 },
    { history: [saved('t-a', 'Alpha', 1)], query: 'zeta', text: 'No chats match “zeta”.', rows: 0 },
    { history: [saved('t-a', 'Alpha', 1)], query: '  zeta  ', text: 'No chats match “zeta”.', rows: 0 },
    // The title and both messages hold it.
    { history: [saved('t-a', 'Alpha', 1)], query: 'ALP', text: null, rows: 3 },
    { history: [saved('t-a', 'Alpha', 1)], query: '   ', text: null, rows: 1 },
  ])('searching "$query" in $history.length chats says $text and lists $rows entries', async ({ history, query, text, rows }) => {
    await openMainView(history);
    const sidebar = await openSidebar();
    await search(sidebar, query);
    expect(sidebar.queryByTestId('history-empty')?.textContent ?? null).toBe(text);
    expect(rowTitles(sidebar)).toHaveLength(rows);
    expect(sidebar.getByText(history.length === 1 ? '1 chat saved' : `${history.length} chats saved`)).toBeTruthy();
  });
});

describe('searching the history', () => {
  const SEARCHED = [
    saved('t-hooks', 'React hooks', 2, [
      { role: 'user', content: 'When does it run?' },
      { role: 'assistant', content: '🚀 Launch first: useEffect runs after paint. <b>Not</b> before.' },
    ]),
    saved('t-css', 'CSS grid', 30, [{ role: 'user', content: 'Grid or flex?' }]),
  ];

  it('asks the store after a pause in typing, and draws each hit’s title and snippet with its marks', async () => {
    const core = await openMainView(SEARCHED);
    const sidebar = await openSidebar();
    fireEvent.change(sidebar.getByPlaceholderText('Search…'), { target: { value: 'useeff' } });
    await advance(SEARCH_DELAY_MS - 1);
    fireEvent.change(sidebar.getByPlaceholderText('Search…'), { target: { value: 'useeffect' } });
    await advance(SEARCH_DELAY_MS);
    expect(commandsCalled(core.invoke, 'history_search')).toEqual([{ query: 'useeffect' }]);

    const hit = within(sidebar.getByTestId('history-hits')).getByRole('button');
    expect(hit.textContent).toBe('💬React hooks🚀 Launch first: useEffect runs after paint. <b>Not</b> before.');
    // The emoji before the match is two UTF-16 units: the mark still holds exactly the match.
    expect([...hit.querySelectorAll('mark')].map((mark) => mark.textContent)).toEqual(['useEffect']);
    expect(hit.querySelector('b')).toBeNull();

    // A blank search shows the list again.
    await search(sidebar, '  ');
    expect(rowTitles(sidebar)).toEqual(['React hooks', 'CSS grid']);
  });

  it('opens a hit’s conversation at the message found, and marks it for a moment', async () => {
    const scrolled: Element[] = [];
    Element.prototype.scrollIntoView = vi.fn(function (this: Element) {
      scrolled.push(this);
    });
    const long = Array.from({ length: 80 }, (_, index): ConversationMessage => ({
      role: index % 2 ? 'assistant' : 'user',
      content: index === 61 ? 'The answer holds a zephyrine detail.' : `Message ${index}`,
    }));
    await openMainView([saved('t-long', 'Long talk', 3, long), ...SEARCHED]);
    const sidebar = await openSidebar();
    await search(sidebar, 'zephyrine');
    fireEvent.click(within(sidebar.getByTestId('history-hits')).getByRole('button', { name: /Long talk/ }));
    // The conversation arrives and shows; then the list moves to the message over a few frames.
    await advance();
    for (let frame = 0; frame < 8; frame += 1) await advance(16);

    expect(screen.queryByTestId('history-sidebar')).toBeNull();
    const found = document.querySelector('article[data-index="61"]');
    expect(found?.textContent).toContain('zephyrine');
    expect(found?.parentElement?.classList.contains('message-found')).toBe(true);
    expect(scrolled).toContain(found);
    // A long conversation is drawn only around the message found.
    expect(document.querySelector('article[data-index="0"]')).toBeNull();
    await advance(FOUND_MARK_MS);
    expect(document.querySelector('.message-found')).toBeNull();
  });
});

describe('renaming and deleting from the sidebar', () => {
  const row = (sidebar: Panel, title: string) => within(sidebar.getByRole('button', { name: new RegExp(title) }).closest('li')!);

  it.each([
    { key: 'Enter', typed: 'Borrow checker notes', renamed: [{ id: 't1', title: 'Borrow checker notes' }], titles: ['Borrow checker notes', 'Parser bug'] },
    { key: 'Escape', typed: 'Never kept', renamed: [], titles: ['Rust lifetimes', 'Parser bug'] },
  ])('renames in place: $key after typing keeps $renamed.length titles', async ({ key, typed, renamed, titles }) => {
    const core = await openMainView([saved('t1', 'Rust lifetimes', 1), saved('t2', 'Parser bug', 2)]);
    const sidebar = await openSidebar();
    fireEvent.click(row(sidebar, 'Rust lifetimes').getByRole('button', { name: 'Rename' }));
    const field = sidebar.getByRole('textbox', { name: 'New title' }) as HTMLInputElement;
    expect(field.value).toBe('Rust lifetimes');
    fireEvent.change(field, { target: { value: typed } });
    fireEvent.keyDown(field, { key });
    await advance();
    expect(commandsCalled(core.invoke, 'history_rename')).toEqual(renamed);
    expect(rowTitles(sidebar)).toEqual(titles);
    expect(screen.queryByTestId('history-sidebar')).not.toBeNull();
    // The keyboard carries on from the row.
    expect(document.activeElement).toBe(sidebar.getByRole('button', { name: new RegExp(titles[0]) }));
  });

  it('asks before deleting: Cancel keeps the chat, Delete removes it', async () => {
    const core = await openMainView([saved('t1', 'Rust lifetimes', 1), saved('t2', 'Parser bug', 2)]);
    const sidebar = await openSidebar();
    fireEvent.click(row(sidebar, 'Parser bug').getByRole('button', { name: 'Delete' }));
    expect(sidebar.getByText('Delete this chat?')).toBeTruthy();
    fireEvent.click(sidebar.getByRole('button', { name: 'Cancel' }));
    expect(sidebar.queryByText('Delete this chat?')).toBeNull();
    expect(commandsCalled(core.invoke, 'history_delete')).toEqual([]);

    fireEvent.click(row(sidebar, 'Parser bug').getByRole('button', { name: 'Delete' }));
    fireEvent.click(within(sidebar.getByText('Delete this chat?').closest('li')!).getByRole('button', { name: 'Delete' }));
    await advance();
    expect(commandsCalled(core.invoke, 'history_delete')).toEqual([{ id: 't2' }]);
    expect(rowTitles(sidebar)).toEqual(['Rust lifetimes']);
    expect(sidebar.getByText('1 chat saved')).toBeTruthy();
  });

  it('deleting the open conversation leaves its messages on screen, and the next message starts a new one', async () => {
    const core = await openMainView([saved('t1', 'Rust lifetimes', 1)]);
    let sidebar = await openSidebar();
    fireEvent.click(sidebar.getByRole('button', { name: /Rust lifetimes/ }));
    await advance();
    sidebar = await openSidebar();
    fireEvent.click(row(sidebar, 'Rust lifetimes').getByRole('button', { name: 'Delete' }));
    fireEvent.click(within(sidebar.getByText('Delete this chat?').closest('li')!).getByRole('button', { name: 'Delete' }));
    await advance();
    fireEvent.keyDown(window, { key: 'Escape' });
    expect(shownMessages()).toEqual(['YouRust lifetimes 0', 'AIRust lifetimes 1👍👎']);
    expect(core.history.threads()).toEqual([]);

    fireEvent.change(screen.getByPlaceholderText('Ask anything...'), { target: { value: 'Still here?' } });
    fireEvent.click(screen.getByRole('button', { name: 'Send' }));
    await advance();
    const threads = core.history.threads();
    expect(threads.map((thread) => [thread.id === 't1', thread.messages.map((message) => message.content)])).toEqual([
      [false, ['Rust lifetimes 0', 'Rust lifetimes 1', 'Still here?']],
    ]);
  });
});
