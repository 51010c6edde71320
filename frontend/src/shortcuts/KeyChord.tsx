// A shortcut's keys as the keyboard labels them: "Ctrl + Shift + C" on Linux and Windows, "⇧⌘C"
// on a Mac (whose menus write Control, Shift, Command in that order), each key a <kbd>. The names of Ctrl, Shift and Escape follow the person's language
// (Strg and Umschalt on a German keyboard); the keys stay in their left-to-right order in every
// language, as they are printed on the keys.
import { Fragment } from 'react';
import { useTranslation } from 'react-i18next';
import type { Chord, Platform } from './table';

const ARROWS: Readonly<Record<string, string>> = { ArrowUp: '↑', ArrowDown: '↓' };

/** The names of a chord's keys, modifiers first, in the order the platform writes them. */
export function keyNames(chord: Chord, platform: Platform, names: { ctrl: string; shift: string; escape: string }): string[] {
  const mac = platform === 'mac';
  const modifiers = [
    ...(chord.ctrl ? [mac ? '⌃' : names.ctrl] : []),
    ...(chord.shift ? [mac ? '⇧' : names.shift] : []),
    ...(chord.meta ? ['⌘'] : []),
  ];
  const key = chord.key === 'Escape' ? names.escape : ARROWS[chord.key] ?? chord.key.toUpperCase();
  return [...modifiers, key];
}

export function KeyChord({ chord, platform }: { chord: Chord; platform: Platform }) {
  const { t } = useTranslation();
  const names = keyNames(chord, platform, { ctrl: t('shortcuts.keyCtrl'), shift: t('shortcuts.keyShift'), escape: t('shortcuts.keyEscape') });
  const joiner = platform === 'mac' ? '' : '+';
  return (
    <span dir="ltr" className="shortcut-chord">
      {names.map((name, index) => (
        <Fragment key={name}>
          {index > 0 && joiner !== '' && <span aria-hidden="true">{joiner}</span>}
          <kbd className="shortcut-key">{name}</kbd>
        </Fragment>
      ))}
    </span>
  );
}
