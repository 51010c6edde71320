import { act, fireEvent, render, screen, waitFor } from '@testing-library/react';
import { I18nextProvider } from 'react-i18next';
import { describe, expect, it, vi } from 'vitest';
import type { ChatThread } from '../domain';
import { createI18n } from '../i18n/setup';
import { installFakeCore } from '../testSupport/fakeCore';
import { HistoryFilesPanel } from './HistoryFilesPanel';

const thread = (id: string, title: string, at: number): ChatThread => ({
  id,
  title,
  messages: [
    { role: 'user', content: title },
    { role: 'assistant', content: `About ${title}`, queryId: `q-${id}`, streaming: false },
  ],
  createdAt: at,
  updatedAt: at,
});

const STORED = [thread('thread-2-b', 'Borrowing', 2_000), thread('thread-1-a', 'Async', 1_000)];

function openPanel() {
  const core = installFakeCore({ history: STORED });
  const onImported = vi.fn();
  render(
    <I18nextProvider i18n={createI18n('en')}>
      <HistoryFilesPanel onImported={onImported} />
    </I18nextProvider>,
  );
  return { core, onImported };
}

/** jsdom's blobs cannot answer text(); a file reader can read them. */
function contentOf(blob: Blob): Promise<string> {
  return new Promise((resolve) => {
    const reader = new FileReader();
    reader.onload = () => resolve(String(reader.result));
    reader.readAsText(blob);
  });
}

async function choose(text: string) {
  const input = document.querySelector('input[type=file]') as HTMLInputElement;
  expect(input.accept).toBe('.json,application/json');
  await act(async () => {
    fireEvent.change(input, { target: { files: [new File([text], 'chats.json', { type: 'application/json' })] } });
  });
  return waitFor(() => screen.getByRole('status').textContent);
}

describe('the history panel of the settings', () => {
  it('exports every stored conversation as one JSON file, named by the time, through the download path', async () => {
    const blobs: Blob[] = [];
    Object.defineProperty(URL, 'createObjectURL', { value: (blob: Blob) => (blobs.push(blob), 'blob:history'), configurable: true });
    Object.defineProperty(URL, 'revokeObjectURL', { value: () => {}, configurable: true });
    const names: string[] = [];
    vi.spyOn(HTMLAnchorElement.prototype, 'click').mockImplementation(function (this: HTMLAnchorElement) {
      names.push(this.download);
    });
    openPanel();
    await act(async () => fireEvent.click(screen.getByRole('button', { name: /Export all history/ })));

    expect(names).toHaveLength(1);
    expect(names[0]).toMatch(/^quorvex-history-\d+\.json$/);
    expect(blobs[0].type).toBe('application/json');
    expect(JSON.parse(await contentOf(blobs[0]))).toEqual(STORED);
  });

  it('says so when the exported file could not be written', async () => {
    Object.defineProperty(URL, 'createObjectURL', { value: () => 'blob:history', configurable: true });
    Object.defineProperty(URL, 'revokeObjectURL', { value: () => {}, configurable: true });
    vi.spyOn(HTMLAnchorElement.prototype, 'click').mockImplementation(() => {});
    const { core } = openPanel();
    await act(async () => fireEvent.click(screen.getByRole('button', { name: /Export all history/ })));
    expect(screen.queryByRole('status')).toBeNull();
    act(() => core.emit('download-finished', { fileName: 'quorvex-history-1.json', error: 'Permission denied' }));
    expect(screen.getByRole('status').textContent).toBe('✗ Could not save quorvex-history-1.json: Permission denied');
  });

  it.each([
    {
      file: 'a list of saved chats, one already there',
      text: JSON.stringify([thread('thread-3-c', 'Closures', 3_000), STORED[0], thread('thread-4-d', 'Decorators', 4_000)]),
      says: 'Imported 2 chats, 1 already there',
      titles: ['Decorators', 'Closures', 'Borrowing', 'Async'],
    },
    {
      file: 'a list of chats with one it cannot read',
      text: JSON.stringify([thread('thread-3-c', 'Closures', 3_000), { id: 'thread-9', messages: 'none' }]),
      says: 'Imported 1 chats, 0 already there (1 could not be read)',
      titles: ['Closures', 'Borrowing', 'Async'],
    },
    {
      file: 'a list of chats it can read none of',
      text: JSON.stringify([{ id: 'thread-8', messages: 'none' }, { id: '', messages: [] }]),
      says: 'Imported 0 chats, 0 already there (2 could not be read)',
      titles: ['Borrowing', 'Async'],
      failed: true,
    },
    {
      file: 'a conversation shared as JSON',
      text: JSON.stringify([
        { role: 'user', content: 'What is a monad?' },
        { role: 'assistant', content: 'A *burrito*.', queryId: 'q-1', streaming: false },
      ]),
      says: 'Imported the conversation as a new chat',
      titles: ['What is a monad?', 'Borrowing', 'Async'],
    },
    { file: 'a file that is not JSON', text: '**You**\n\nhello', says: 'This file is not JSON, so nothing was imported.', titles: ['Borrowing', 'Async'], failed: true },
    {
      file: 'JSON of neither kind',
      text: JSON.stringify({ messages: [] }),
      says: 'This file holds neither saved chats nor a shared conversation, so nothing was imported.',
      titles: ['Borrowing', 'Async'],
      failed: true,
    },
  ])('imports $file and says how it went', async ({ text, says, titles, failed = false }) => {
    const { core, onImported } = openPanel();
    expect(await choose(text)).toBe(says);
    // A failure is drawn red, a success green.
    expect(screen.getByRole('status').className).toContain(failed ? 'text-red-400' : 'text-emerald-300');
    expect(core.history.threads().map((entry) => entry.title)).toEqual(titles);
    expect(onImported).toHaveBeenCalledTimes(titles.length > STORED.length ? 1 : 0);
  });
});
