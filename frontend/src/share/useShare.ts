// What the share dialog's four buttons do, the short-lived mark a copy leaves on the button that
// was pressed ("copied" when the clipboard took the text, "could not copy" when it refused it),
// and how the last download ended once the core tells it (saved under which name, or why not).
import { useCallback, useEffect, useRef, useState } from 'react';
import type { ConversationMessage } from '../domain';
import { asMarkdown, asPlainText, exportFile } from './exportForms';
import { saveFile } from './saveFile';
import { useDownloadOutcome } from './useDownloadOutcome';
import type { DownloadOutcome } from '../commands';

/** How long a copy button tells how its copy went. */
export const COPIED_MARK_MS = 2000;

/** The two forms a conversation is copied in, one button each. */
export type CopyForm = 'text' | 'markdown';

/** What the last copy left on the button that made it: copied, or refused (no permission, no clipboard). */
export interface CopyMark {
  form: CopyForm;
  outcome: 'copied' | 'failed';
}

export interface ShareActions {
  /** The mark of the last copy, for two seconds after it; null otherwise. */
  mark: CopyMark | null;
  copyText: () => Promise<void>;
  copyMarkdown: () => Promise<void>;
  downloadJson: () => void;
  downloadMarkdown: () => void;
  /** How the last download from this dialog ended; null until the core tells it. */
  download: DownloadOutcome | null;
}

export function useShare(messages: readonly ConversationMessage[]): ShareActions {
  const [mark, setMark] = useState<CopyMark | null>(null);
  const downloads = useDownloadOutcome();
  const timer = useRef<ReturnType<typeof setTimeout>>();

  useEffect(() => () => clearTimeout(timer.current), []);

  const copy = useCallback(async (form: CopyForm, text: string) => {
    let outcome: CopyMark['outcome'] = 'copied';
    try {
      await navigator.clipboard.writeText(text);
    } catch {
      outcome = 'failed';
    }
    setMark({ form, outcome });
    clearTimeout(timer.current);
    timer.current = setTimeout(() => setMark(null), COPIED_MARK_MS);
  }, []);

  return {
    mark,
    copyText: () => copy('text', asPlainText(messages)),
    copyMarkdown: () => copy('markdown', asMarkdown(messages)),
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
