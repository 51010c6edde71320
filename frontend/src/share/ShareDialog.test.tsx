import { act, fireEvent, render, screen } from '@testing-library/react';
import { I18nextProvider } from 'react-i18next';
import { beforeEach, describe, expect, it, vi } from 'vitest';
import type { ConversationMessage } from '../domain';
import { createI18n } from '../i18n/setup';
import { installFakeCore } from '../testSupport/fakeCore';
import { ShareDialog } from './ShareDialog';
import { COPIED_MARK_MS } from './useShare';

const MESSAGES: ConversationMessage[] = [
  { role: 'user', content: 'What is a monad?' },
  { role: 'assistant', content: 'A *burrito*.', queryId: 'q-1', streaming: false },
];

const writeText = vi.fn<(text: string) => Promise<void>>();

function openDialog(messages = MESSAGES, language = 'en') {
  const onClose = vi.fn();
  render(
    <I18nextProvider i18n={createI18n(language)}>
      <ShareDialog messages={messages} onClose={onClose} />
    </I18nextProvider>,
  );
  return { onClose };
}

/** jsdom's blobs cannot answer text() yet; a file reader can read them. */
function contentOf(blob: Blob): Promise<string> {
  return new Promise((resolve, reject) => {
    const reader = new FileReader();
    reader.onload = () => resolve(String(reader.result));
    reader.onerror = () => reject(reader.error);
    reader.readAsText(blob);
  });
}

const button = (name: RegExp | string) => screen.getByRole('button', { name });
const labels = () => screen.getAllByRole('button').map((each) => each.textContent);

beforeEach(() => {
  writeText.mockReset().mockResolvedValue(undefined);
  Object.defineProperty(navigator, 'clipboard', { value: { writeText }, configurable: true });
});

describe('the share dialog', () => {
  it('shows its title, the message count and the four actions', () => {
    openDialog();
    expect(screen.getByRole('dialog', { name: 'Share Conversation' })).toBeTruthy();
    expect(screen.getByTestId('share-count').textContent).toBe('2 messages');
    expect(labels()).toEqual(['✕', '📋 Copy as Text', '📝 Copy as Markdown', '📦 Download JSON', '📄 Download Markdown']);
  });

  // Each copy button carries the mark of its own copy; the other keeps its words. Arabic reads
  // the mark's words as its own, with the sign before them and the words set apart as an island.
  it.each([
    { language: 'en', form: 'text', place: 1, copied: '[You]\nWhat is a monad?\n\n[AI]\nA *burrito*.', marked: '✓ Copied!', idle: ['📋 Copy as Text', '📝 Copy as Markdown'] },
    { language: 'en', form: 'markdown', place: 2, copied: '**You**\n\nWhat is a monad?\n\n---\n\n**AI**\n\nA *burrito*.', marked: '✓ Copied!', idle: ['📋 Copy as Text', '📝 Copy as Markdown'] },
    { language: 'ar', form: 'text', place: 1, copied: null, marked: '✓ تم النسخ!', idle: ['📋 نسخ كنص', '📝 نسخ بتنسيق Markdown'] },
    { language: 'ar', form: 'markdown', place: 2, copied: null, marked: '✓ تم النسخ!', idle: ['📋 نسخ كنص', '📝 نسخ بتنسيق Markdown'] },
  ])('in $language, copying as $form marks the pressed button only, for two seconds', async ({ language, place, copied, marked, idle }) => {
    vi.useFakeTimers();
    openDialog(MESSAGES, language);
    await act(async () => fireEvent.click(screen.getAllByRole('button')[place]));
    if (copied !== null) expect(writeText).toHaveBeenCalledWith(copied);
    const expected = [...idle];
    expected[place - 1] = marked;
    expect(labels().slice(1, 3)).toEqual(expected);
    const pressed = screen.getAllByRole('button')[place];
    // The words are an island, so the closing "!" stays at their end whichever way the page reads.
    expect(pressed.querySelector('bdi')?.textContent).toBe(marked.slice(2));

    act(() => vi.advanceTimersByTime(COPIED_MARK_MS - 1));
    expect(labels()[place]).toBe(marked);
    act(() => vi.advanceTimersByTime(1));
    expect(labels().slice(1, 3)).toEqual(idle);
  });

  it.each([
    ['text', 1],
    ['markdown', 2],
  ])('says it could not copy as %s on that button when the clipboard refuses, never that it copied', async (_, place) => {
    vi.useFakeTimers();
    writeText.mockRejectedValue(new DOMException('denied', 'NotAllowedError'));
    openDialog();
    await act(async () => fireEvent.click(screen.getAllByRole('button')[place]));
    expect(writeText).toHaveBeenCalledTimes(1);
    const refused = ['📋 Copy as Text', '📝 Copy as Markdown'];
    refused[place - 1] = '✗ Could not copy';
    expect(labels().slice(1, 3)).toEqual(refused);
    // A copy by the other button that then succeeds moves the mark there.
    writeText.mockResolvedValue(undefined);
    const other = place === 1 ? 2 : 1;
    await act(async () => fireEvent.click(screen.getAllByRole('button')[other]));
    const moved = ['📋 Copy as Text', '📝 Copy as Markdown'];
    moved[other - 1] = '✓ Copied!';
    expect(labels().slice(1, 3)).toEqual(moved);
    act(() => vi.advanceTimersByTime(COPIED_MARK_MS));
    expect(labels().slice(1, 3)).toEqual(['📋 Copy as Text', '📝 Copy as Markdown']);
  });

  it.each([
    [/Download JSON/, /^quorvex-chat-\d+\.json$/, 'application/json', JSON.stringify(MESSAGES, null, 2)],
    [/Download Markdown/, /^quorvex-chat-\d+\.md$/, 'text/markdown', '**You**\n\nWhat is a monad?\n\n---\n\n**AI**\n\nA *burrito*.'],
  ])('%s clicks one link to a temporary address, then releases it', async (name, fileName, type, content) => {
    // jsdom has no object addresses; these stand in and record the order of events.
    const blobs: Blob[] = [];
    const events: string[] = [];
    const created = vi.fn((blob: Blob) => {
      blobs.push(blob);
      events.push('create');
      return 'blob:share-test';
    });
    const revoked = vi.fn(() => events.push('revoke'));
    Object.defineProperty(URL, 'createObjectURL', { value: created, configurable: true });
    Object.defineProperty(URL, 'revokeObjectURL', { value: revoked, configurable: true });
    const clicks: HTMLAnchorElement[] = [];
    vi.spyOn(HTMLAnchorElement.prototype, 'click').mockImplementation(function (this: HTMLAnchorElement) {
      clicks.push(this);
      events.push('click');
    });
    const before = Date.now();
    openDialog();
    fireEvent.click(button(name));

    expect(clicks).toHaveLength(1);
    expect(clicks[0].getAttribute('href')).toBe('blob:share-test');
    expect(clicks[0].download).toMatch(fileName);
    const stamp = Number(/(\d+)/.exec(clicks[0].download)?.[1]);
    expect(stamp).toBeGreaterThanOrEqual(before);
    expect(stamp).toBeLessThanOrEqual(Date.now());
    expect(events).toEqual(['create', 'click', 'revoke']);
    expect(revoked).toHaveBeenCalledWith('blob:share-test');
    expect(blobs[0].type).toBe(type);
    expect(await contentOf(blobs[0])).toBe(content);
    expect(screen.getByRole('dialog')).toBeTruthy();
  });

  it.each([
    {
      ending: 'could not be written',
      language: 'en',
      outcome: { fileName: 'quorvex-chat-1.json', error: 'Error opening file: No space left on device' },
      says: '✗ Could not save quorvex-chat-1.json: Error opening file: No space left on device',
      failed: 'true',
    },
    { ending: 'was saved under a free name', language: 'en', outcome: { fileName: 'quorvex-chat-1 (1).json' }, says: '✓ Saved in Downloads as quorvex-chat-1 (1).json', failed: 'false' },
    { ending: 'was saved under a free name', language: 'ar', outcome: { fileName: 'quorvex-chat-1 (1).json' }, says: '✓ حُفظ في التنزيلات باسم quorvex-chat-1 (1).json', failed: 'false' },
    { ending: 'was saved', language: 'he', outcome: { fileName: 'quorvex-chat-7.md' }, says: '✓ נשמר בהורדות בשם quorvex-chat-7.md', failed: 'false' },
  ])('in $language, tells a download of its own that $ending, once the core says so, the file name a left-to-right island', async ({ language, outcome, says, failed }) => {
    const core = installFakeCore();
    Object.defineProperty(URL, 'createObjectURL', { value: () => 'blob:share-test', configurable: true });
    Object.defineProperty(URL, 'revokeObjectURL', { value: () => {}, configurable: true });
    vi.spyOn(HTMLAnchorElement.prototype, 'click').mockImplementation(() => {});
    openDialog(MESSAGES, language);
    await act(async () => {});
    expect(core.listeners.has('download-finished')).toBe(true);
    // A download another view started is not this dialog's to tell.
    act(() => core.emit('download-finished', { fileName: 'quorvex-history-1.json', error: 'elsewhere' }));
    expect(screen.queryByTestId('download-outcome')).toBeNull();

    fireEvent.click(screen.getAllByRole('button')[3]);
    expect(screen.queryByTestId('download-outcome')).toBeNull();
    act(() => core.emit('download-finished', outcome));
    const line = screen.getByTestId('download-outcome');
    expect(line.textContent).toBe(says);
    expect(line.dataset.failed).toBe(failed);
    const file = screen.getByTestId('download-file');
    expect([file.tagName, file.getAttribute('dir'), file.textContent]).toEqual(['BDI', 'ltr', outcome.fileName]);
  });

  it('closes by its ✕ only, never by a click on the backdrop', () => {
    const { onClose } = openDialog([]);
    expect(screen.getByTestId('share-count').textContent).toBe('0 messages');
    fireEvent.click(screen.getByTestId('share-backdrop'));
    expect(onClose).not.toHaveBeenCalled();
    fireEvent.click(button('Close'));
    expect(onClose).toHaveBeenCalledTimes(1);
  });
});
