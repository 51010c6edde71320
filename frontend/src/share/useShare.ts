// What the share dialog's four buttons do, the short-lived mark a copy leaves ("copied" when the
// clipboard took the text, "could not copy" when it refused it), and how the last download ended
// once the core tells it (saved under which name, or why not).
import { useCallback, useEffect, useRef, useState } from 'react';
import type { ConversationMessage } from '../domain';
import { asMarkdown, asPlainText, exportFile } from './exportForms';
import { saveFile } from './saveFile';
import { useDownloadOutcome } from './useDownloadOutcome';
import type { DownloadOutcome } from '../commands';

/** How long the first button says a copy succeeded. */
export const COPIED_MARK_MS = 2000;

export interface ShareActions {
  copied: boolean;
  /** The last copy was refused (no clipboard permission, no clipboard). */
  copyFailed: boolean;
  copyText: () => Promise<void>;
  copyMarkdown: () => Promise<void>;
  downloadJson: () => void;
  downloadMarkdown: () => void;
  /** How the last download from this dialog ended; null until the core tells it. */
  download: DownloadOutcome | null;
}

export function useShare(messages: readonly ConversationMessage[]): ShareActions {
  const [mark, setMark] = useState<'copied' | 'failed' | null>(null);
  const downloads = useDownloadOutcome();
  const timer = useRef<ReturnType<typeof setTimeout>>();

  useEffect(() => () => clearTimeout(timer.current), []);

  const copy = useCallback(async (text: string) => {
    let outcome: 'copied' | 'failed' = 'copied';
    try {
      await navigator.clipboard.writeText(text);
    } catch {
      outcome = 'failed';
    }
    setMark(outcome);
    clearTimeout(timer.current);
    timer.current = setTimeout(() => setMark(null), COPIED_MARK_MS);
  }, []);

  return {
    copied: mark === 'copied',
    copyFailed: mark === 'failed',
    copyText: () => copy(asPlainText(messages)),
    copyMarkdown: () => copy(asMarkdown(messages)),
    downloadJson: () => {
      downloads.started();
      saveFile(exportFile('json', messages));
    },
    downloadMarkdown: () => {
      downloads.started();
      saveFile(exportFile('markdown', messages));
    },
    download: downloads.outcome,
  };
}
