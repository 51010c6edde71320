import { fireEvent, render } from '@testing-library/react';
import { describe, expect, it, vi } from 'vitest';
import { platformOf } from './platform';
import { SHORTCUTS, chordsOf, type Chord, type Platform, type ShortcutId } from './table';
import { useShortcuts, type ShortcutHandlers } from './useShortcuts';

function Listener({ platform, handlers }: { platform: Platform; handlers: ShortcutHandlers }) {
  useShortcuts(true, platform, handlers);
  return <input aria-label="field" />;
}

/** A spy per shortcut, each acting. */
function listen(platform: Platform) {
  const spies = Object.fromEntries(SHORTCUTS.map(({ id }) => [id, vi.fn(() => true)])) as Record<ShortcutId, ReturnType<typeof vi.fn>>;
  const view = render(<Listener platform={platform} handlers={spies} />);
  const called = () => SHORTCUTS.map(({ id }) => id).filter((id) => spies[id].mock.calls.length > 0);
  return { spies, called, field: view.getByLabelText('field') };
}

/** The event a chord makes; letters typed with Shift arrive in capitals. */
const press = (chord: Chord) => ({
  key: chord.shift && chord.key.length === 1 ? chord.key.toUpperCase() : chord.key,
  ctrlKey: chord.ctrl ?? false,
  metaKey: chord.meta ?? false,
  shiftKey: chord.shift ?? false,
});

const EVERY_CHORD = (['other', 'mac'] as const).flatMap((platform) =>
  SHORTCUTS.flatMap((shortcut) => chordsOf(shortcut, platform).map((chord) => ({ platform, id: shortcut.id, chord }))),
);

describe('the shortcut table', () => {
  it.each(EVERY_CHORD)('$platform: $chord.key with its modifiers runs $id and nothing else, and takes the default', ({ platform, id, chord }) => {
    const { called, field } = listen(platform);
    expect(fireEvent.keyDown(field, press(chord))).toBe(false);
    expect(called()).toEqual([id]);
  });

  it.each([
    { platform: 'other' as const, name: 'Super+N on Linux', event: { key: 'n', metaKey: true } },
    { platform: 'other' as const, name: 'Ctrl+Alt+K', event: { key: 'k', ctrlKey: true, altKey: true } },
    { platform: 'other' as const, name: 'Ctrl+C (the ordinary copy)', event: { key: 'c', ctrlKey: true } },
    { platform: 'other' as const, name: 'Shift+↑ (selecting text)', event: { key: 'ArrowUp', shiftKey: true } },
    { platform: 'other' as const, name: 'plain N', event: { key: 'n' } },
    // On a Mac, Ctrl with a letter moves and cuts in text fields; only Command is a shortcut.
    { platform: 'mac' as const, name: 'Ctrl+K on a Mac', event: { key: 'k', ctrlKey: true } },
    { platform: 'mac' as const, name: 'Ctrl+N on a Mac', event: { key: 'n', ctrlKey: true } },
  ])('$name is left to the page', ({ platform, event }) => {
    const { called, field } = listen(platform);
    expect(fireEvent.keyDown(field, event)).toBe(true);
    expect(called()).toEqual([]);
  });

  it('reads a letter from its place on another alphabet, and "/" typed with Shift as "/"', () => {
    const { called, field } = listen('other');
    fireEvent.keyDown(field, { key: 'т', code: 'KeyN', ctrlKey: true });
    fireEvent.keyDown(field, { key: '/', code: 'Digit7', ctrlKey: true, shiftKey: true });
    expect(called()).toEqual(['newChat', 'showShortcuts']);
  });

  it('leaves the default to a shortcut that stands aside', () => {
    const { spies, field } = listen('other');
    spies.closeOrStop.mockReturnValue(false);
    expect(fireEvent.keyDown(field, { key: 'Escape' })).toBe(true);
    expect(spies.closeOrStop).toHaveBeenCalledOnce();
  });

  it('does nothing while an input method composes, and acts again once it is done', () => {
    const { called, field } = listen('other');
    fireEvent.compositionStart(field);
    // Escape and ↑ choose among the candidates; Ctrl+K may reach the page mid-word.
    expect(fireEvent.keyDown(field, { key: 'Escape', isComposing: true })).toBe(true);
    expect(fireEvent.keyDown(field, { key: 'ArrowUp', isComposing: true })).toBe(true);
    expect(fireEvent.keyDown(field, { key: 'k', ctrlKey: true, isComposing: true })).toBe(true);
    // WebKit sends the key that ends the composition with key code 229 and isComposing unset.
    expect(fireEvent.keyDown(field, { key: 'Escape', keyCode: 229 })).toBe(true);
    fireEvent.compositionEnd(field, { data: '漢字' });
    expect(called()).toEqual([]);
    expect(fireEvent.keyDown(field, { key: 'Escape' })).toBe(false);
    expect(called()).toEqual(['closeOrStop']);
  });
});

describe('the platform', () => {
  it.each([
    { navigator: { platform: 'MacIntel', userAgent: '' }, platform: 'mac' },
    { navigator: { userAgentData: { platform: 'macOS' } }, platform: 'mac' },
    { navigator: { platform: '', userAgent: 'Mozilla/5.0 (Macintosh; Intel Mac OS X 14_5) AppleWebKit/605.1.15' }, platform: 'mac' },
    { navigator: { platform: 'Linux x86_64', userAgent: 'Mozilla/5.0 (X11; Linux x86_64) AppleWebKit/605.1.15' }, platform: 'other' },
    { navigator: { platform: 'Win32', userAgent: 'Mozilla/5.0 (Windows NT 10.0; Win64; x64)' }, platform: 'other' },
  ])('$navigator.platform$navigator.userAgentData.platform is $platform', ({ navigator, platform }) => {
    expect(platformOf(navigator)).toBe(platform);
  });
});
