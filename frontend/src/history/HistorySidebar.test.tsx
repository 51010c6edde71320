import { act, fireEvent, render, screen, within } from '@testing-library/react';
import { describe, expect, it } from 'vitest';
import { App } from '../root/App';
import { installFakeCore } from '../testSupport/fakeCore';
import type { ChatThread } from '../domain';

const HOUR = 3_600_000;

function saved(id: string, title: string, hoursAgo: number, count = 2): ChatThread {
  const at = Date.now() - hoursAgo * HOUR;
  return {
    id,
    title,
    messages: Array.from({ length: count }, (_, index) => ({ role: index % 2 ? 'assistant' : 'user', content: `${title} ${index}` })),
    createdAt: at,
    updatedAt: at,
  };
}

const storedThreads = () => JSON.parse(localStorage.getItem('quorvex_chat_threads') ?? '[]') as ChatThread[];
const shownMessages = () => screen.queryAllByRole('article').map((article) => article.textContent);

async function openMainView(threads: ChatThread[]) {
  localStorage.setItem('quorvex_privacy_accepted', 'true');
  localStorage.setItem('quorvex_language_selected', 'true');
  localStorage.setItem('quorvex_chat_threads', JSON.stringify(threads));
  installFakeCore({ secrets: { quorvex_api_key: 'qvx_live_abcdefgh' } });
  render(<App />);
  fireEvent.click(await screen.findByRole('button', { name: 'Start Chatting' }));
  await act(async () => {});
}

const openSidebar = () => {
  fireEvent.click(screen.getByRole('button', { name: /History/ }));
  return within(screen.getByTestId('history-sidebar'));
};

describe('the history sidebar', () => {
  it('groups by age, searches titles ignoring case and counts every saved chat', async () => {
    const threads = [
      saved('t1', 'Rust lifetimes', 1, 4),
      saved('t2', 'Parser bug', 36),
      saved('t3', 'CSS grid', 3 * 24),
      saved('t4', 'PARSER rewrite', 8 * 24),
      ...Array.from({ length: 8 }, (_, index) => saved(`x${index}`, `misc ${index}`, 9 * 24)),
    ];
    await openMainView(threads);
    const sidebar = openSidebar();
    const headings = () => sidebar.queryAllByRole('heading', { level: 3 }).map((heading) => heading.textContent);
    expect(headings()).toEqual(['Today', 'Yesterday', 'This Week', 'Older']);
    expect(sidebar.getByRole('button', { name: /Rust lifetimes/ }).textContent).toBe('💬Rust lifetimes4 msgs');

    fireEvent.change(sidebar.getByPlaceholderText('Search…'), { target: { value: 'parser' } });
    expect(headings()).toEqual(['Yesterday', 'Older']);
    expect(sidebar.getAllByRole('listitem').map((row) => row.textContent)).toEqual(['💬Parser bug2 msgs', '💬PARSER rewrite2 msgs']);
    expect(sidebar.getByText('12 chats saved')).toBeTruthy();

    fireEvent.click(sidebar.getByRole('button', { name: '←' }));
    expect(screen.queryByTestId('history-sidebar')).toBeNull();
  });

  it('reopens a thread: the open conversation is saved first, the reopened one leaves the list', async () => {
    await openMainView([saved('t-a', 'Alpha', 2), saved('t-b', 'Beta', 30)]);
    openSidebar();
    fireEvent.click(screen.getByRole('button', { name: /Alpha/ }));
    expect(screen.queryByTestId('history-sidebar')).toBeNull();
    expect(shownMessages()).toEqual(['YouAlpha 0', 'AIAlpha 1👍👎']);
    expect(storedThreads().map((entry) => entry.id)).toEqual(['t-b']);

    openSidebar();
    fireEvent.click(screen.getByRole('button', { name: /Beta/ }));
    expect(shownMessages()).toEqual(['YouBeta 0', 'AIBeta 1👍👎']);
    const afterSecond = storedThreads();
    expect(afterSecond.map((entry) => entry.title)).toEqual(['Alpha 0']);
    expect(afterSecond[0].id).not.toBe('t-a');
    expect(afterSecond[0].messages).toEqual([
      { role: 'user', content: 'Alpha 0' },
      { role: 'assistant', content: 'Alpha 1' },
    ]);

    fireEvent.click(screen.getByRole('button', { name: /New Chat/ }));
    expect(shownMessages()).toEqual([]);
    expect(storedThreads().map((entry) => entry.title)).toEqual(['Beta 0', 'Alpha 0']);
    // New Chat on an empty conversation saves nothing.
    fireEvent.click(screen.getByRole('button', { name: /New Chat/ }));
    expect(storedThreads()).toHaveLength(2);
  });

  it('draws only the messages near the view of a long restored conversation', async () => {
    await openMainView([saved('t-long', 'Long one', 1, 500)]);
    openSidebar();
    fireEvent.click(screen.getByRole('button', { name: /Long one/ }));
    const drawn = screen.getAllByRole('article');
    expect(drawn.length).toBeGreaterThan(5);
    expect(drawn.length).toBeLessThan(60);
    expect(drawn[0].textContent).toBe('YouLong one 0');
  });
});
