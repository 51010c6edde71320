// What came of the files this view handed to the web view's downloads. The core tells every page
// when a download ends, with the name it was saved under or why it could not be written; a view
// listens while it is open and shows the last outcome of a download it started itself. Outside
// the desktop app nothing is told, and nothing is shown.
import { useEffect, useRef, useState } from 'react';
import { onDownloadFinished, type DownloadOutcome } from '../commands';

export interface DownloadOutcomes {
  /** The last download this view started that has ended, or null. */
  outcome: DownloadOutcome | null;
  /** Called as this view starts a download, so the next ending is taken as its own. */
  started: () => void;
}

export function useDownloadOutcome(): DownloadOutcomes {
  const [outcome, setOutcome] = useState<DownloadOutcome | null>(null);
  // Downloads begun here that have not ended yet; another view's downloads are not ours to tell.
  const pending = useRef(0);

  useEffect(() => {
    let stop: (() => void) | null = null;
    let active = true;
    void onDownloadFinished((ended) => {
      if (pending.current === 0) return;
      pending.current -= 1;
      setOutcome(ended);
    }).then((unlisten) => {
      if (active) stop = unlisten;
      else unlisten();
    });
    return () => {
      active = false;
      stop?.();
    };
  }, []);

  const started = () => {
    pending.current += 1;
    setOutcome(null);
  };
  return { outcome, started };
}
