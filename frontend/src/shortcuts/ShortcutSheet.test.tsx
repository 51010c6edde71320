import { fireEvent, render, screen, within } from '@testing-library/react';
import { I18nextProvider } from 'react-i18next';
import { describe, expect, it, vi } from 'vitest';
import { DICTIONARIES } from '../i18n/dictionaries';
import { createI18n } from '../i18n/setup';
import { ShortcutSheet } from './ShortcutSheet';
import { SHORTCUTS, type Platform, type ShortcutId } from './table';

function showSheet(language: string, platform: Platform, available: readonly ShortcutId[] = SHORTCUTS.map(({ id }) => id)) {
  const onClose = vi.fn();
  render(
    <I18nextProvider i18n={createI18n(language)}>
      <button type="button">opener</button>
      <ShortcutSheet platform={platform} available={available} onClose={onClose} />
    </I18nextProvider>,
  );
  const dialog = screen.getByRole('dialog');
  const rows = within(dialog)
    .getAllByRole('listitem')
    .map((row) => ({
      id: row.dataset.shortcut,
      text: row.firstElementChild?.textContent,
      keys: [...row.querySelectorAll('.shortcut-chord')].map((chord) => [...chord.querySelectorAll('kbd')].map((key) => key.textContent).join(' ')),
    }));
  return { dialog, rows, onClose };
}

describe('the shortcut sheet', () => {
  it.each([
    {
      language: 'en',
      platform: 'other' as const,
      keys: [['Ctrl N'], ['Ctrl K', 'Ctrl P'], ['Esc'], ['↑'], ['Ctrl Shift C'], ['Ctrl /']],
    },
    {
      language: 'de',
      platform: 'other' as const,
      keys: [['Strg N'], ['Strg K', 'Strg P'], ['Esc'], ['↑'], ['Strg Umschalt C'], ['Strg /']],
    },
    { language: 'en', platform: 'mac' as const, keys: [['⌘ N'], ['⌘ K', '⌘ P'], ['Esc'], ['↑'], ['⇧ ⌘ C'], ['⌘ /']] },
    { language: 'ar', platform: 'other' as const, keys: [['Ctrl N'], ['Ctrl K', 'Ctrl P'], ['Esc'], ['↑'], ['Ctrl Shift C'], ['Ctrl /']] },
  ])('$language on $platform: every shortcut of the table, in order, with its keys and its line', ({ language, platform, keys }) => {
    const { dialog, rows } = showSheet(language, platform);
    expect(dialog.getAttribute('aria-modal')).toBe('true');
    expect(rows.map((row) => row.id)).toEqual(SHORTCUTS.map(({ id }) => id));
    expect(rows.map((row) => row.keys)).toEqual(keys);
    expect(rows.map((row) => row.text)).toEqual(SHORTCUTS.map(({ description }) => DICTIONARIES[language][description]));
    // Keys keep the order printed on them in a right-to-left language too.
    expect([...dialog.querySelectorAll('.shortcut-chord')].every((chord) => chord.getAttribute('dir') === 'ltr')).toBe(true);
  });

  it('leaves out a shortcut with no action here', () => {
    const { rows } = showSheet('en', 'other', ['newChat', 'closeOrStop', 'showShortcuts']);
    expect(rows.map((row) => row.id)).toEqual(['newChat', 'closeOrStop', 'showShortcuts']);
  });

  it('holds the focus, and closes with Escape or its button', () => {
    const { dialog, onClose } = showSheet('en', 'other');
    const close = within(dialog).getByRole('button', { name: 'Close' });
    expect(document.activeElement).toBe(close);
    screen.getByRole('button', { name: 'opener', hidden: true }).focus();
    expect(dialog.contains(document.activeElement)).toBe(true);
    fireEvent.keyDown(close, { key: 'Tab' });
    expect(document.activeElement).toBe(close);
    fireEvent.keyDown(close, { key: 'Escape' });
    fireEvent.click(close);
    expect(onClose).toHaveBeenCalledTimes(2);
  });
});
