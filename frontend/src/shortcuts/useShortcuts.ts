// The one key listener of the shortcut table: it finds the shortcut a key press makes and runs
// that shortcut's handler, which answers whether it acted. Only a handled press has its default
// taken away, so a shortcut that stands aside (↑ in a composer with text, Escape under an open
// dialog) leaves the key to the caret, the dialog or the web view.
import { useEffect, useRef } from 'react';
import { isComposing, shortcutFor, type Platform, type ShortcutId } from './table';

/** What each shortcut does; true when it acted. A shortcut without a handler does not exist. */
export type ShortcutHandlers = Partial<Record<ShortcutId, (event: KeyboardEvent) => boolean>>;

export function useShortcuts(enabled: boolean, platform: Platform, handlers: ShortcutHandlers): void {
  const latest = useRef(handlers);
  latest.current = handlers;

  useEffect(() => {
    if (!enabled) return undefined;
    const onKeyDown = (event: KeyboardEvent) => {
      if (isComposing(event) || event.defaultPrevented) return;
      const shortcut = shortcutFor(event, platform);
      if (shortcut === null) return;
      if (latest.current[shortcut.id]?.(event)) event.preventDefault();
    };
    // In the capture phase, before any other listener: Escape must see the dialog or sidebar it
    // belongs to while that is still open, not after its own handler has closed it.
    window.addEventListener('keydown', onKeyDown, true);
    return () => window.removeEventListener('keydown', onKeyDown, true);
  }, [enabled, platform]);
}
