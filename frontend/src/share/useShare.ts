// What the share dialog's four buttons do, and the short-lived "copied" mark a successful copy
// leaves. A refused clipboard write or a declined download is not reported: the dialog stays as
// it was.
import { useCallback, useEffect, useRef, useState } from 'react';
import type { ConversationMessage } from '../domain';
import { asMarkdown, asPlainText, exportFile } from './exportForms';
import { saveFile } from './saveFile';

/** How long the first button says a copy succeeded. */
export const COPIED_MARK_MS = 2000;

export interface ShareActions {
  copied: boolean;
  copyText: () => Promise<void>;
  copyMarkdown: () => Promise<void>;
  downloadJson: () => void;
  downloadMarkdown: () => void;
}

export function useShare(messages: readonly ConversationMessage[]): ShareActions {
  const [copied, setCopied] = useState(false);
  const timer = useRef<ReturnType<typeof setTimeout>>();

  useEffect(() => () => clearTimeout(timer.current), []);

  const copy = useCallback(async (text: string) => {
    try {
      await navigator.clipboard.writeText(text);
    } catch {
      return;
    }
    setCopied(true);
    clearTimeout(timer.current);
    timer.current = setTimeout(() => setCopied(false), COPIED_MARK_MS);
  }, []);

  return {
    copied,
    copyText: () => copy(asPlainText(messages)),
    copyMarkdown: () => copy(asMarkdown(messages)),
    downloadJson: () => saveFile(exportFile('json', messages)),
    downloadMarkdown: () => saveFile(exportFile('markdown', messages)),
  };
}
