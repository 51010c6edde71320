import { act, fireEvent, render, screen, waitFor } from '@testing-library/react';
import { I18nextProvider } from 'react-i18next';
import { describe, expect, it, vi } from 'vitest';
import { Composer } from '../chat/Composer';
import { createI18n } from '../i18n/setup';
import { installFakeCore } from '../testSupport/fakeCore';
import { FILE_LIMIT_BYTES } from './limits';

const MAIN_PY = 'def main():\n    print("hi")\n' + '#'.repeat(3277 - 29) + '\n';

function file(name: string, content: string | Uint8Array): File {
  return new File([content], name);
}

function showComposer(language = 'en', value = '') {
  const onSend = vi.fn();
  const props = {
    id: 'composer',
    connected: true,
    loading: false,
    canRetry: false,
    onChange: () => {},
    onSend,
    onStop: () => {},
    onRetry: () => {},
  };
  const i18n = createI18n(language);
  const view = render(
    <I18nextProvider i18n={i18n}>
      <Composer {...props} value={value} />
    </I18nextProvider>,
  );
  const retype = (text: string) =>
    view.rerender(
      <I18nextProvider i18n={i18n}>
        <Composer {...props} value={text} />
      </I18nextProvider>,
    );
  return { onSend, retype };
}

async function choose(...files: File[]) {
  const input = screen.getByTestId('attach-input') as HTMLInputElement;
  Object.defineProperty(input, 'files', { value: files, configurable: true });
  fireEvent.change(input);
  // The files are read in the background: done once each has its chip or its message.
  await waitFor(() => {
    const shown = screen.queryAllByTestId('attachment-chip').length + (screen.queryByRole('alert')?.childElementCount ?? 0);
    expect(shown).toBe(files.length);
  });
}

/** A drag event as the web view sends it over the window; jsdom has no DataTransfer of its own. */
function dragEvent(type: string, files: File[], types = ['Files']): Event {
  const event = new Event(type, { bubbles: true, cancelable: true });
  Object.defineProperty(event, 'dataTransfer', { value: { types, files, dropEffect: 'none' } });
  return event;
}

const chips = () => screen.queryAllByTestId('attachment-chip').map((chip) => chip.textContent);

describe('files attached to the prompt', () => {
  it('shows each chosen file as a chip with its size, refuses binary and oversized ones with a message, and removes a chip', async () => {
    showComposer();
    await choose(
      file('main.py', MAIN_PY),
      file('logo.png', new Uint8Array([0x89, 0x50, 0x4e, 0x47, 0, 0, 0, 0x0d])),
      file('dump.log', 'x'.repeat(FILE_LIMIT_BYTES + 1)),
    );
    expect(chips()).toEqual(['main.py·3.2 kB×']);
    const alert = screen.getByRole('alert');
    expect(alert.textContent).toContain('logo.png was not attached: it is not a text file');
    expect(alert.textContent).toContain('dump.log was not attached: it is larger than 200 kB');

    fireEvent.click(screen.getByRole('button', { name: 'Remove main.py' }));
    expect(chips()).toEqual([]);
    expect(screen.queryByRole('alert')).toBeNull();
  });

  it('speaks the person’s language: the size, the message and the remove label in Arabic', async () => {
    showComposer('ar');
    await choose(file('main.py', MAIN_PY), file('empty.txt', ''));
    expect(screen.getByRole('button', { name: 'إزالة main.py' })).toBeTruthy();
    expect(chips()[0]).toContain('كيلوبايت');
    expect(screen.getByRole('alert').textContent).toBe('لم يُرفق empty.txt: الملف فارغ');
  });

  it('sends the prompt with each file as a fenced block after it, then lets the files go', async () => {
    const { onSend, retype } = showComposer();
    await choose(file('main.py', 'print("a ``` b")\n'), file('notes.txt', 'plain'));
    retype('Review these');
    fireEvent.click(screen.getByRole('button', { name: 'Send' }));
    expect(onSend).toHaveBeenCalledWith(
      'Review these\n\nmain.py\n````python\nprint("a ``` b")\n````\n\nnotes.txt\n```\nplain\n```',
    );
    expect(chips()).toEqual([]);
  });

  it('sends files without a typed prompt, by Enter as by the button', async () => {
    const { onSend } = showComposer();
    expect((screen.getByRole('button', { name: 'Send' }) as HTMLButtonElement).disabled).toBe(true);
    await choose(file('a.sh', 'echo hi'));
    fireEvent.keyDown(screen.getByRole('textbox'), { key: 'Enter' });
    expect(onSend).toHaveBeenCalledWith('a.sh\n```bash\necho hi\n```');
  });

  it('takes files dropped anywhere on the window, with a hint while they are over it, and leaves a drag of text alone', async () => {
    showComposer();
    const entering = dragEvent('dragenter', []);
    act(() => {
      window.dispatchEvent(entering);
    });
    expect(entering.defaultPrevented).toBe(true);
    expect(screen.getByTestId('drop-overlay').textContent).toBe('Drop files here to attach them');

    // Two drops, the second before the first is read: they count against one total.
    const big = 'y'.repeat(FILE_LIMIT_BYTES);
    const drops = [
      dragEvent('drop', [file('one.txt', big), file('two.txt', big), file('three.txt', big)]),
      dragEvent('drop', [file('four.txt', big), file('five.txt', big), file('six.txt', big)]),
    ];
    act(() => {
      for (const drop of drops) window.dispatchEvent(drop);
    });
    expect(drops.every((drop) => drop.defaultPrevented)).toBe(true);
    expect(screen.queryByTestId('drop-overlay')).toBeNull();
    await waitFor(() => expect(chips()).toHaveLength(5));
    expect(chips().map((chip) => chip?.split('·')[0])).toEqual(['one.txt', 'two.txt', 'three.txt', 'four.txt', 'five.txt']);
    expect(screen.getByRole('alert').textContent).toBe(
      'six.txt was not attached: the attached files together may not exceed 1 MB',
    );

    const text = dragEvent('dragover', [], ['text/plain']);
    window.dispatchEvent(text);
    expect(text.defaultPrevented).toBe(false);
  });

  it('in the desktop app, takes the files the shell read from a drop, and keeps the page from opening the dropped address', async () => {
    const core = installFakeCore();
    showComposer();
    await waitFor(() => expect(core.listeners.get('files-dropped')?.length).toBe(1));
    // What the web view shows a page of a file dragged in from a file manager: addresses, no files.
    const over = dragEvent('dragover', [], ['text/uri-list', 'text/html']);
    act(() => {
      window.dispatchEvent(over);
    });
    expect(over.defaultPrevented).toBe(true);
    expect(screen.getByTestId('drop-overlay')).toBeTruthy();
    const drop = dragEvent('drop', [file('ignored.txt', 'the drop event of the page is not the source')], ['text/uri-list']);
    act(() => {
      window.dispatchEvent(drop);
    });
    expect(drop.defaultPrevented).toBe(true);
    expect(screen.queryByTestId('drop-overlay')).toBeNull();

    // Two drops told in one go, faster than the page draws.
    act(() => {
      core.emit('files-dropped', [
        { name: 'main.rs', size: 12, content: btoa('fn main() {}') },
        { name: 'huge.log', size: 5_000_000, refused: 'tooLarge' },
      ]);
      core.emit('files-dropped', [{ name: 'gone.txt', size: 0 }]);
    });
    // Each drop's messages replace the last one's.
    await waitFor(() => expect(screen.getByRole('alert').textContent).toBe('gone.txt was not attached: it could not be read'));
    expect(chips()).toEqual(['main.rs·12 bytes×']);
  });
});
