import { act, fireEvent, render, screen, waitFor, within } from '@testing-library/react';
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

const shownMessages = () => screen.queryAllByRole('article').length;
const sidebar = () => screen.queryByTestId('history-sidebar');

async function openMainView(history: ChatThread[]) {
  localStorage.setItem('quorvex_privacy_accepted', 'true');
  localStorage.setItem('quorvex_language_selected', 'true');
  const core = installFakeCore({ secrets: { quorvex_api_key: 'qvx_live_abcdefgh' }, history });
  render(<App />);
  fireEvent.click(await screen.findByRole('button', { name: 'Start Chatting' }));
  await act(async () => {});
  return core;
}

const openSidebar = async () => {
  fireEvent.click(screen.getByRole('button', { name: 'History' }));
  const sidebar = within(screen.getByTestId('history-sidebar'));
  await sidebar.findByText(/chats saved/);
  return sidebar;
};

const storedTitles = (core: Awaited<ReturnType<typeof openMainView>>) => core.history.threads().map((thread) => thread.title);

describe('closing the history sidebar', () => {
  it.each([
    { how: 'Escape', close: () => fireEvent.keyDown(window, { key: 'Escape' }), closes: true },
    { how: 'a click outside it', close: () => fireEvent.click(screen.getByTestId('history-backdrop')), closes: true },
    { how: 'its arrow', close: () => fireEvent.click(screen.getByRole('button', { name: '←' })), closes: true },
    { how: 'another key', close: () => fireEvent.keyDown(window, { key: 'Enter' }), closes: false },
    { how: 'a click inside it', close: () => fireEvent.click(screen.getByRole('heading', { name: 'Chat History' })), closes: false },
  ])('with $how: closed = $closes, the open conversation untouched', async ({ close, closes }) => {
    const core = await openMainView([saved('t-a', 'Alpha', 1), saved('t-b', 'Beta', 2)]);
    fireEvent.click((await openSidebar()).getByRole('button', { name: /Alpha/ }));
    await waitFor(() => expect(shownMessages()).toBe(2));
    await openSidebar();
    close();
    expect(sidebar() === null).toBe(closes);
    expect(shownMessages()).toBe(2);
    expect(storedTitles(core)).toEqual(['Alpha', 'Beta']);
  });
});

describe("the sidebar's + New Chat", () => {
  it.each([
    { open: 'a reopened conversation', reopen: true },
    { open: 'nothing', reopen: false },
  ])('with $open open: empties the chat and closes the sidebar, the history as it was', async ({ reopen }) => {
    const core = await openMainView([saved('t-a', 'Alpha', 1), saved('t-b', 'Beta', 2)]);
    if (reopen) {
      fireEvent.click((await openSidebar()).getByRole('button', { name: /Alpha/ }));
      await waitFor(() => expect(shownMessages()).toBe(2));
    }
    fireEvent.change(screen.getByPlaceholderText('Ask anything...'), { target: { value: 'half typed' } });
    fireEvent.click((await openSidebar()).getByRole('button', { name: '+ New Chat' }));
    expect(sidebar()).toBeNull();
    expect(shownMessages()).toBe(0);
    await act(async () => {});
    expect(storedTitles(core)).toEqual(['Alpha', 'Beta']);
    expect(commandsCalled(core.invoke, 'history_save_messages')).toEqual([]);
    expect((screen.getByPlaceholderText('Ask anything...') as HTMLTextAreaElement).value).toBe('');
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
