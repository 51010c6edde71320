// Every keyboard shortcut of the main view, in one table: the keys on Linux and Windows, the keys
// on macOS, the dictionary key of what it does. The listener finds a pressed key here and the
// shortcut sheet draws this same table, so the sheet cannot show a shortcut that does not exist.
// On macOS the Command key takes the place of Ctrl: Ctrl with a letter there is the text fields'
// own line editing (Ctrl+K cuts to the end of the line, Ctrl+N and Ctrl+P move between lines).

/** A key with the modifiers held down with it; a modifier left out must not be held. */
export interface Chord {
  /** `KeyboardEvent.key`, a letter in lower case. */
  key: string;
  ctrl?: boolean;
  /** Command on macOS. */
  meta?: boolean;
  shift?: boolean;
}

export type ShortcutId = 'newChat' | 'searchHistory' | 'closeOrStop' | 'editLastPrompt' | 'copyLastCode' | 'showShortcuts';

export interface Shortcut {
  /** Also the name of the action it runs. */
  id: ShortcutId;
  keys: readonly Chord[];
  macKeys: readonly Chord[];
  /** The dictionary key of the line that says what it does. */
  description: string;
}

export const SHORTCUTS: readonly Shortcut[] = [
  { id: 'newChat', keys: [{ ctrl: true, key: 'n' }], macKeys: [{ meta: true, key: 'n' }], description: 'shortcuts.newChat' },
  {
    id: 'searchHistory',
    keys: [
      { ctrl: true, key: 'k' },
      { ctrl: true, key: 'p' },
    ],
    macKeys: [
      { meta: true, key: 'k' },
      { meta: true, key: 'p' },
    ],
    description: 'shortcuts.searchHistory',
  },
  { id: 'closeOrStop', keys: [{ key: 'Escape' }], macKeys: [{ key: 'Escape' }], description: 'shortcuts.closeOrStop' },
  { id: 'editLastPrompt', keys: [{ key: 'ArrowUp' }], macKeys: [{ key: 'ArrowUp' }], description: 'shortcuts.editLastPrompt' },
  {
    id: 'copyLastCode',
    keys: [{ ctrl: true, shift: true, key: 'c' }],
    macKeys: [{ meta: true, shift: true, key: 'c' }],
    description: 'shortcuts.copyLastCode',
  },
  { id: 'showShortcuts', keys: [{ ctrl: true, key: '/' }], macKeys: [{ meta: true, key: '/' }], description: 'shortcuts.showShortcuts' },
];

export type Platform = 'mac' | 'other';

export const chordsOf = (shortcut: Shortcut, platform: Platform) => (platform === 'mac' ? shortcut.macKeys : shortcut.keys);

/** Keys whose character needs Shift on many layouts ("/" is Shift+7 on a German keyboard): Shift is not read for them. */
const SHIFT_FREE = new Set(['/']);

/**
 * The key as the table names it. A letter typed on another alphabet's layout (Cyrillic, Greek)
 * is read from its place on the keyboard, so Ctrl+N is still Ctrl+N there.
 */
function keyOf(event: KeyboardEvent): string {
  if (event.key.length !== 1) return event.key;
  const latin = /^[\x20-\x7e]$/.test(event.key);
  const place = /^Key([A-Z])$/.exec(event.code ?? '');
  if (!latin && place) return place[1].toLowerCase();
  return event.key.toLowerCase();
}

export function matches(chord: Chord, event: KeyboardEvent): boolean {
  if (event.altKey || event.ctrlKey !== (chord.ctrl ?? false) || event.metaKey !== (chord.meta ?? false)) return false;
  if (!SHIFT_FREE.has(chord.key) && event.shiftKey !== (chord.shift ?? false)) return false;
  return keyOf(event) === chord.key;
}

/** The shortcut `event` presses on `platform`, if any. */
export function shortcutFor(event: KeyboardEvent, platform: Platform): Shortcut | null {
  return SHORTCUTS.find((shortcut) => chordsOf(shortcut, platform).some((chord) => matches(chord, event))) ?? null;
}

/** An input method is putting a character together (Chinese, Japanese, Korean): its keys are its own. */
export function isComposing(event: KeyboardEvent): boolean {
  return event.isComposing || event.keyCode === 229;
}
