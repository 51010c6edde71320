// What keeps a modal dialog modal for the keyboard: the focus goes into it when it opens and back
// to a given element when it closes, Tab and Shift+Tab go round inside it, focus that wanders out
// (a shortcut, a click on nothing) is brought back, and Escape closes it. While another modal
// dialog is open above it (the debug log viewer, a dialog of one of its own panels), that one
// has the keyboard and this one does nothing.
import { useEffect, useRef, type RefObject } from 'react';

interface Options {
  /** Where the focus goes when the dialog opens (and when it wanders out); the dialog itself if null. */
  initialFocus: () => HTMLElement | null;
  /** Where the focus goes back to when the dialog closes. */
  returnFocus: () => HTMLElement | null;
  onClose: () => void;
}

const CANDIDATES = 'a[href], button, input, select, textarea, iframe, summary, [tabindex], [contenteditable="true"]';

/**
 * The elements Tab stops at inside `root`, in document order: enabled, in the tab order, and not
 * in a hidden part. Where the page is laid out, only those drawn count.
 */
export function tabStops(root: HTMLElement): HTMLElement[] {
  const laidOut = root.getClientRects().length > 0;
  return Array.from(root.querySelectorAll<HTMLElement>(CANDIDATES)).filter(
    (element) =>
      element.tabIndex >= 0 &&
      !(element as HTMLButtonElement).disabled &&
      !(element instanceof HTMLInputElement && element.type === 'hidden') &&
      element.closest('[hidden], [inert]') === null &&
      (!laidOut || element.getClientRects().length > 0),
  );
}

/** Whether `dialog` is the only modal dialog open: none over it, none inside it. */
export function isTopmost(dialog: HTMLElement): boolean {
  return Array.from(dialog.ownerDocument.querySelectorAll('[aria-modal="true"]')).every((element) => element === dialog);
}

const follows = (from: Node, to: Node) => (from.compareDocumentPosition(to) & Node.DOCUMENT_POSITION_FOLLOWING) !== 0;
const precedes = (from: Node, to: Node) => (from.compareDocumentPosition(to) & Node.DOCUMENT_POSITION_PRECEDING) !== 0;

/** Where Tab (or Shift+Tab) from `active` must be sent to stay inside `dialog`; null where the browser's own step stays inside. */
export function wrappedStop(dialog: HTMLElement, active: Element | null, backwards: boolean): HTMLElement | null {
  const stops = tabStops(dialog);
  if (stops.length === 0) return dialog;
  const first = stops[0];
  const last = stops[stops.length - 1];
  if (active === null || !dialog.contains(active) || active === dialog) return backwards ? last : first;
  if (backwards) return stops.some((stop) => stop !== active && precedes(active, stop)) ? null : last;
  // A stop inside `active` (a focused region) follows it too: Tab goes into it.
  return stops.some((stop) => stop !== active && follows(active, stop)) ? null : first;
}

export function useModalDialog(dialog: RefObject<HTMLElement>, options: Options): void {
  const latest = useRef(options);
  latest.current = options;

  useEffect(() => {
    const element = dialog.current;
    if (element === null) return undefined;
    const document = element.ownerDocument;
    const focusInside = () => (latest.current.initialFocus() ?? element).focus();
    focusInside();

    const onKeyDown = (event: KeyboardEvent) => {
      if (!isTopmost(element)) return;
      const target = event.target as Node | null;
      const fromNowhere = target === null || target === document.body || target === document.documentElement;
      if (!fromNowhere && !element.contains(target)) return;
      if (event.key === 'Escape') {
        if (event.defaultPrevented) return;
        event.preventDefault();
        latest.current.onClose();
      } else if (event.key === 'Tab' && !event.altKey && !event.ctrlKey && !event.metaKey) {
        const next = wrappedStop(element, document.activeElement, event.shiftKey);
        if (next === null) return;
        event.preventDefault();
        next.focus();
      }
    };
    const onFocusIn = (event: FocusEvent) => {
      if (!isTopmost(element) || element.contains(event.target as Node | null)) return;
      focusInside();
    };
    document.addEventListener('keydown', onKeyDown);
    document.addEventListener('focusin', onFocusIn);
    return () => {
      document.removeEventListener('keydown', onKeyDown);
      document.removeEventListener('focusin', onFocusIn);
      latest.current.returnFocus()?.focus();
    };
  }, [dialog]);
}
