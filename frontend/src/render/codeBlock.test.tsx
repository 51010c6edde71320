import { act, fireEvent, render, screen } from '@testing-library/react';
import { I18nextProvider } from 'react-i18next';
import { afterEach, describe, expect, it, vi } from 'vitest';
import { createI18n } from '../i18n/setup';
import { CodeBlock, COPIED_FOR_MS } from './CodeBlock';
import { snippetName } from './snippetName';

afterEach(() => vi.unstubAllGlobals());

describe("a code block's Copy button", () => {
  it.each([
    { language: 'en', copy: 'Copy', copied: 'Copied' },
    { language: 'ar', copy: 'نسخ', copied: 'تم النسخ' },
    { language: 'de', copy: 'Kopieren', copied: 'Kopiert' },
  ])('$language: always shown, reached by Tab, says "$copy" then "$copied"', async ({ language, copy, copied }) => {
    const writeText = vi.fn(() => Promise.resolve());
    vi.stubGlobal('navigator', { ...navigator, clipboard: { writeText } });
    render(
      <I18nextProvider i18n={createI18n(language)}>
        <CodeBlock language="cpp" value={'int main() {}'} />
      </I18nextProvider>,
    );
    const button = screen.getByRole('button', { name: copy });
    // Nothing hides it until pointed at: no transparency, and it keeps its place in the Tab order.
    expect(button.className.split(' ').some((name) => name.startsWith('opacity-'))).toBe(false);
    expect(button.tabIndex).toBe(0);
    expect(button.className).toContain('focus-visible:ring-2');
    expect(button.querySelector('bdi')?.textContent).toBe(copy);
    expect(button.closest('[dir]')?.getAttribute('dir')).toBe('ltr');

    await act(async () => fireEvent.click(button));
    expect(writeText).toHaveBeenCalledWith('int main() {}');
    expect(button.querySelector('bdi')?.textContent).toBe(copied);
  });
});

describe("a code block's Save button", () => {
  it.each([
    { language: 'python', name: 'snippet.py' },
    { language: 'py', name: 'snippet.py' },
    { language: 'typescript', name: 'snippet.ts' },
    { language: 'TS', name: 'snippet.ts' },
    { language: 'rust', name: 'snippet.rs' },
    { language: 'bash', name: 'snippet.sh' },
    { language: 'shell', name: 'snippet.sh' },
    { language: 'cpp', name: 'snippet.cpp' },
    { language: 'yml', name: 'snippet.yaml' },
    { language: 'golang', name: 'snippet.go' },
    { language: 'brainfork', name: 'snippet.txt' },
    { language: '', name: 'snippet.txt' },
  ])('"$language" saves as $name', ({ language, name }) => {
    expect(snippetName(language)).toBe(name);
  });

  it.each([
    { language: 'en', save: 'Save', saved: 'Saved' },
    { language: 'ar', save: 'حفظ', saved: 'تم الحفظ' },
  ])('$language: hands the code to the downloads as its file, says "✓ $saved", then "$save" again', async ({ language, save, saved }) => {
    vi.useFakeTimers();
    const blobs: Blob[] = [];
    Object.defineProperty(URL, 'createObjectURL', { value: (blob: Blob) => (blobs.push(blob), 'blob:code'), configurable: true });
    Object.defineProperty(URL, 'revokeObjectURL', { value: () => {}, configurable: true });
    const clicks: HTMLAnchorElement[] = [];
    vi.spyOn(HTMLAnchorElement.prototype, 'click').mockImplementation(function (this: HTMLAnchorElement) {
      clicks.push(this);
    });
    render(
      <I18nextProvider i18n={createI18n(language)}>
        <CodeBlock language="rust" value={'fn main() {}\n'} />
      </I18nextProvider>,
    );
    const button = screen.getByRole('button', { name: save });
    expect(button.tabIndex).toBe(0);
    expect(button.className).toContain('focus-visible:ring-2');

    fireEvent.click(button);
    expect(clicks.map((link) => [link.download, link.getAttribute('href')])).toEqual([['snippet.rs', 'blob:code']]);
    expect(blobs[0].type).toBe('text/plain');
    expect(blobs[0].size).toBe('fn main() {}\n'.length);
    expect(button.textContent).toBe(`✓ ${saved}`);
    act(() => vi.advanceTimersByTime(COPIED_FOR_MS));
    expect(button.textContent).toBe(save);
  });
});
