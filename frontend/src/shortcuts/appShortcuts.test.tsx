import { act, fireEvent, render, screen } from '@testing-library/react';
import { beforeEach, describe, expect, it, vi } from 'vitest';
import { App } from '../root/App';
import { commandsCalled, installFakeCore } from '../testSupport/fakeCore';
import { loadCodeFinder } from './codeFinder';
import { SHORTCUTS } from './table';
import { NOTICE_MS } from './useAppShortcuts';

const EDIT_LABEL = 'Edit your message';
const ONBOARDED = { quorvex_privacy_accepted: 'true', quorvex_language_selected: 'true' };

const advance = (ms = 0) => act(() => vi.advanceTimersByTimeAsync(ms));

/** The main view with a relay whose queries the test answers; a key press goes where the focus is. */
async function openChat() {
  for (const [key, value] of Object.entries(ONBOARDED)) localStorage.setItem(key, value);
  const answers: ((value: unknown) => void)[] = [];
  const cancelled: string[] = [];
  const core = installFakeCore({
    secrets: { quorvex_api_key: 'qvx_live_testkey1' },
    query: () => new Promise((answer) => answers.push(answer)),
    cancel: (id) => cancelled.push(id),
  });
  render(<App />);
  await advance();
  fireEvent.click(screen.getByRole('button', { name: 'Start Chatting' }));
  await advance();
  const composer = screen.getByPlaceholderText('Ask anything...') as HTMLTextAreaElement;
  const key = (init: KeyboardEventInit) => fireEvent.keyDown(document.activeElement ?? document.body, init);
  /** Sends `prompt` and has its reply arrive in `pieces`, all before a frame is drawn; `end` finishes it. */
  const converse = async (prompt: string, queryId: string, pieces: string[], end: boolean) => {
    fireEvent.change(composer, { target: { value: prompt } });
    fireEvent.keyDown(composer, { key: 'Enter' });
    await advance();
    answers.at(-1)!({ query_id: queryId, model: 'm', provider: 'p' });
    act(() => {
      for (const text of pieces) core.emit('stream-chunk', { event_type: 'text_delta', query_id: queryId, text });
      if (end) core.emit('stream-chunk', { event_type: 'stream_complete', query_id: queryId, text: pieces.join('') });
    });
    await advance();
  };
  return { core, cancelled, composer, key, converse };
}

const stopShown = () => screen.queryByRole('button', { name: 'Stop' }) !== null;
const sidebar = () => screen.queryByTestId('history-sidebar');
const searchField = () => screen.getByRole('searchbox', { name: 'Search…' });

beforeEach(() => {
  vi.useFakeTimers();
});

describe('Escape', () => {
  it.each([
    { overlay: 'the history sidebar', open: () => fireEvent.keyDown(document.body, { key: 'k', ctrlKey: true }), shown: () => sidebar() !== null },
    { overlay: 'the shortcut sheet', open: () => fireEvent.keyDown(document.body, { key: '/', ctrlKey: true }), shown: () => screen.queryByRole('dialog') !== null },
    { overlay: 'the settings', open: () => fireEvent.click(screen.getByRole('button', { name: 'Settings' })), shown: () => screen.queryByRole('dialog') !== null },
    { overlay: 'the share dialog', open: () => fireEvent.click(screen.getByRole('button', { name: 'Share' })), shown: () => screen.queryByRole('dialog') !== null },
  ])('closes $overlay first, and only the next one stops the reply, through the core', async ({ open, shown }) => {
    const chat = await openChat();
    // The pieces arrive faster than frames are drawn: Stop still keeps every one of them.
    await chat.converse('write a lot', 'q-live', ['one ', 'two ', 'three'], false);
    open();
    await advance();
    expect(shown()).toBe(true);

    chat.key({ key: 'Escape' });
    await advance();
    expect(shown()).toBe(false);
    expect(stopShown()).toBe(true);
    expect(commandsCalled(chat.core.invoke, 'cancel_query')).toEqual([]);

    expect(chat.key({ key: 'Escape' })).toBe(false);
    await advance();
    expect(commandsCalled(chat.core.invoke, 'cancel_query')).toEqual([{ queryId: 'q-live' }]);
    expect(chat.cancelled).toEqual(['q-live']);
    expect(stopShown()).toBe(false);
    expect(screen.getByText('one two three')).toBeTruthy();
    expect(screen.getByText('Request stopped by user.')).toBeTruthy();
  });

  it('with nothing open and no reply running, is left to the page', async () => {
    const chat = await openChat();
    await chat.converse('hi', 'q1', ['hello'], true);
    chat.composer.focus();
    expect(chat.key({ key: 'Escape' })).toBe(true);
    expect(commandsCalled(chat.core.invoke, 'cancel_query')).toEqual([]);
  });
});

describe('the history and new chat shortcuts', () => {
  it('Ctrl+K opens the history at its search, Ctrl+P brings the focus back there, Ctrl+N starts a new chat, even from a text field', async () => {
    const chat = await openChat();
    await chat.converse('first question', 'q1', ['an answer'], true);
    chat.composer.focus();
    expect(chat.key({ key: 'k', ctrlKey: true })).toBe(false);
    await advance();
    expect(document.activeElement).toBe(searchField());

    screen.getByRole('button', { name: '+ New Chat' }).focus();
    expect(chat.key({ key: 'p', ctrlKey: true })).toBe(false);
    await advance();
    expect(sidebar()).not.toBeNull();
    expect(document.activeElement).toBe(searchField());

    expect(chat.key({ key: 'n', ctrlKey: true })).toBe(false);
    await advance();
    expect(screen.queryAllByRole('article')).toHaveLength(0);
  });

  it('do nothing on the first-run screens', async () => {
    localStorage.setItem('quorvex_privacy_accepted', 'true');
    localStorage.setItem('quorvex_language_selected', 'true');
    installFakeCore();
    render(<App />);
    await advance();
    expect(fireEvent.keyDown(document.body, { key: 'k', ctrlKey: true })).toBe(true);
    expect(fireEvent.keyDown(document.body, { key: '/', ctrlKey: true })).toBe(true);
    expect(screen.queryByRole('dialog')).toBeNull();
  });
});

describe('the shortcut sheet in the main view', () => {
  it('lists the shortcuts that act here and closes with the same keys', async () => {
    const chat = await openChat();
    chat.key({ key: '/', ctrlKey: true });
    await advance();
    const rows = [...screen.getByRole('dialog').querySelectorAll('li')].map((row) => row.dataset.shortcut);
    expect(rows).toEqual(SHORTCUTS.map(({ id }) => id));
    // Behind the sheet, the other shortcuts wait.
    chat.key({ key: 'k', ctrlKey: true });
    await advance();
    expect(sidebar()).toBeNull();
    chat.key({ key: '/', ctrlKey: true });
    await advance();
    expect(screen.queryByRole('dialog')).toBeNull();
  });
});

describe('Ctrl+Shift+C', () => {
  const REPLY_WITH_CODE = 'Two ways:\n\n```js\nconst a = 1;\n```\n\nor\n\n```python\nb = 2\nprint(b)\n```\n\nEither works.';

  async function chatWithCode() {
    const writeText = vi.fn(() => Promise.resolve());
    vi.stubGlobal('navigator', { ...navigator, clipboard: { writeText } });
    const chat = await openChat();
    await chat.converse('show me', 'q1', [REPLY_WITH_CODE.slice(0, 30), REPLY_WITH_CODE.slice(30)], true);
    await chat.converse('thanks', 'q2', ['Glad to help.'], true);
    await act(() => loadCodeFinder());
    return { ...chat, writeText };
  }

  it('copies the last block of the last reply that has one, while the key is handled, and says so for a moment', async () => {
    const chat = await chatWithCode();
    chat.composer.focus();
    expect(chat.key({ key: 'C', ctrlKey: true, shiftKey: true })).toBe(false);
    expect(chat.writeText.mock.calls).toEqual([['b = 2\nprint(b)']]);
    await advance();
    expect(screen.getByTestId('copy-notice').closest('[role="status"]')?.textContent).toBe('✓ Last code block copied');
    await advance(NOTICE_MS);
    expect(screen.queryByTestId('copy-notice')).toBeNull();
    vi.unstubAllGlobals();
  });

  it('leaves a text selection to the ordinary copy, and copies nothing when no reply has code', async () => {
    const chat = await chatWithCode();
    document.getSelection()!.selectAllChildren(screen.getByText('Glad to help.'));
    expect(chat.key({ key: 'C', ctrlKey: true, shiftKey: true })).toBe(true);
    document.getSelection()!.removeAllRanges();
    fireEvent.click(screen.getByRole('button', { name: 'New Chat' }));
    await chat.converse('no code please', 'q3', ['Plain words.'], true);
    expect(chat.key({ key: 'C', ctrlKey: true, shiftKey: true })).toBe(true);
    expect(chat.writeText).not.toHaveBeenCalled();
    expect(screen.queryByTestId('copy-notice')).toBeNull();
    vi.unstubAllGlobals();
  });
});

describe('↑ in the composer', () => {
  it('opens the last prompt for editing when the composer is empty, and leaves a draft alone', async () => {
    const chat = await openChat();
    await chat.converse('first question', 'q-1', ['one'], true);
    await chat.converse('second question', 'q-2', ['two'], true);
    chat.composer.focus();
    fireEvent.change(chat.composer, { target: { value: 'a draft' } });
    expect(fireEvent.keyDown(chat.composer, { key: 'ArrowUp' })).toBe(true);
    await advance();
    expect(screen.queryByRole('textbox', { name: EDIT_LABEL })).toBeNull();
    fireEvent.change(chat.composer, { target: { value: '' } });
    fireEvent.keyDown(chat.composer, { key: 'ArrowUp' });
    await advance();
    expect((screen.getByRole('textbox', { name: EDIT_LABEL }) as HTMLTextAreaElement).value).toBe('second question');
  });
});
