// The main view's shortcuts: what each one in the table does here, the shortcut sheet's state,
// and the notice that a code block was copied. While a modal dialog holds the keyboard, only
// the sheet's own shortcut acts (closing the sheet); Escape belongs to the dialog or sidebar
// that is open, and stops a running reply only when none is.
import { useCallback, useEffect, useRef, useState } from 'react';
import type { ConversationMessage } from '../domain';
import { loadCodeFinder, loadedCodeFinder } from './codeFinder';
import { currentPlatform } from './platform';
import type { Platform, ShortcutId } from './table';
import { useShortcuts, type ShortcutHandlers } from './useShortcuts';

export const SHEET_ID = 'shortcut-sheet';
/** How long the copy notice stays. */
export const NOTICE_MS = 2000;

interface Options {
  /** Only the main view has shortcuts: none acts on the first-run screens. */
  enabled: boolean;
  /** The conversation on screen, read when a key asks for it. */
  messages: () => readonly ConversationMessage[];
  streaming: () => boolean;
  historyOpen: () => boolean;
  newChat: () => void;
  openHistory: () => void;
  /** Stops the running reply, as the Stop button does. */
  stop: () => void;
  composerId: string;
  historySearchId: string;
  /** Puts the last prompt back into the composer for editing; true when there was one. Without it ↑ is no shortcut. */
  editLastPrompt?: () => boolean;
  platform?: Platform;
}

/** Text chosen on the page or in a field: the person's own copying then comes first. */
function textSelected(document: Document): boolean {
  const active = document.activeElement;
  if ((active instanceof HTMLTextAreaElement || active instanceof HTMLInputElement) && active.selectionStart !== active.selectionEnd) {
    return active.selectionStart !== null;
  }
  const selection = document.getSelection();
  return selection !== null && !selection.isCollapsed && selection.toString() !== '';
}

const modalOpen = () => document.querySelector<HTMLElement>('[aria-modal="true"]');

export function useAppShortcuts(options: Options) {
  const latest = useRef(options);
  latest.current = options;
  const platform = options.platform ?? currentPlatform();
  const [sheetOpen, setSheetOpen] = useState(false);
  const [copies, setCopies] = useState(0);
  const [noticeShown, setNoticeShown] = useState(false);
  const noticeTimer = useRef<ReturnType<typeof setTimeout>>();
  useEffect(() => () => clearTimeout(noticeTimer.current), []);

  // The finder is fetched once a reply is on screen, so the key finds it loaded.
  const hasReply = options.messages().some((message) => message.role === 'assistant');
  useEffect(() => {
    if (hasReply) loadCodeFinder().catch(() => {});
  }, [hasReply]);

  const copy = useCallback((code: string | null) => {
    if (code === null || !navigator.clipboard) return;
    navigator.clipboard.writeText(code).then(
      () => {
        setCopies((count) => count + 1);
        setNoticeShown(true);
        clearTimeout(noticeTimer.current);
        noticeTimer.current = setTimeout(() => setNoticeShown(false), NOTICE_MS);
      },
      () => {
        // Nothing was copied, so nothing is said.
      },
    );
  }, []);

  const handlers: ShortcutHandlers = {
    newChat: () => {
      latest.current.newChat();
      return true;
    },
    searchHistory: () => {
      // An open sidebar only takes the focus into its search; opening it puts the focus there.
      if (latest.current.historyOpen()) document.getElementById(latest.current.historySearchId)?.focus();
      else latest.current.openHistory();
      return true;
    },
    closeOrStop: () => {
      if (latest.current.historyOpen() || document.querySelector('[role="dialog"]') !== null) return false;
      if (!latest.current.streaming()) return false;
      latest.current.stop();
      return true;
    },
    copyLastCode: () => {
      if (textSelected(document)) return false;
      const find = loadedCodeFinder();
      if (find === null) {
        loadCodeFinder().then((loaded) => copy(loaded(latest.current.messages())), () => {});
        return true;
      }
      const code = find(latest.current.messages());
      copy(code);
      return code !== null;
    },
    showShortcuts: () => {
      setSheetOpen((open) => !open);
      return true;
    },
  };
  if (options.editLastPrompt) {
    handlers.editLastPrompt = (event) => {
      const field = event.target;
      if (!(field instanceof HTMLTextAreaElement) || field.id !== latest.current.composerId || field.value !== '') return false;
      return latest.current.editLastPrompt?.() ?? false;
    };
  }
  // Behind a modal dialog nothing acts but the sheet's own key on the sheet.
  for (const id of Object.keys(handlers) as ShortcutId[]) {
    const run = handlers[id]!;
    handlers[id] = (event) => {
      const modal = modalOpen();
      if (modal !== null && !(id === 'showShortcuts' && modal.id === SHEET_ID)) return false;
      return run(event);
    };
  }
  useShortcuts(options.enabled, platform, handlers);

  return {
    platform,
    /** The shortcuts that exist here, for the sheet. */
    available: Object.keys(handlers) as ShortcutId[],
    sheetOpen: sheetOpen && options.enabled,
    closeSheet: useCallback(() => setSheetOpen(false), []),
    /** Counts the copies, so a second one is told again. */
    copies,
    noticeShown,
  };
}
