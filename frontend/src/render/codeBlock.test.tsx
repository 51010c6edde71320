import { act, fireEvent, render, screen } from '@testing-library/react';
import { I18nextProvider } from 'react-i18next';
import { afterEach, describe, expect, it, vi } from 'vitest';
import { createI18n } from '../i18n/setup';
import { CodeBlock } from './CodeBlock';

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
