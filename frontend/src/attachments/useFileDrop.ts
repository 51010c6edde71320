// Files dropped anywhere on the window are taken by the page: left alone, the web view would try
// to open a dropped file in place of the page (the shell refuses that, and the drop would be lost).
// In the desktop app the web view shows a file drag as a list of addresses and hands over no
// contents, so there the shell's reading of the drop is used; in a browser, the drop's own files.
// A drag of text is left alone, so text still drops into the prompt field.
import { useEffect, useState } from 'react';
import { isNative } from '../bridge';
import { offerOf, type Offered } from './admission';
import { onFilesDropped } from './shellDrops';

function carriesFiles(event: DragEvent): boolean {
  const types = Array.from(event.dataTransfer?.types ?? []);
  return types.includes('Files') || (isNative() && types.includes('text/uri-list'));
}

/** Whether files are being dragged over the window; `onDrop` is given what was dropped. */
export function useFileDrop(onDrop: (offers: Offered[]) => void): boolean {
  const [over, setOver] = useState(false);

  useEffect(() => {
    // Entering a child element fires before leaving its parent: the depth tells when the
    // pointer has left the window itself.
    let depth = 0;
    const enter = (event: DragEvent) => {
      if (!carriesFiles(event)) return;
      event.preventDefault();
      depth += 1;
      setOver(true);
    };
    const overWindow = (event: DragEvent) => {
      if (!carriesFiles(event)) return;
      event.preventDefault();
      if (event.dataTransfer) event.dataTransfer.dropEffect = 'copy';
      setOver(true);
    };
    const leave = (event: DragEvent) => {
      if (!carriesFiles(event)) return;
      depth = Math.max(0, depth - 1);
      if (depth === 0) setOver(false);
    };
    const drop = (event: DragEvent) => {
      if (!carriesFiles(event)) return;
      event.preventDefault();
      depth = 0;
      setOver(false);
      if (isNative()) return; // the shell tells what was dropped
      const files = Array.from(event.dataTransfer?.files ?? []);
      if (files.length > 0) onDrop(files.map(offerOf));
    };
    window.addEventListener('dragenter', enter);
    window.addEventListener('dragover', overWindow);
    window.addEventListener('dragleave', leave);
    window.addEventListener('drop', drop);
    let stopListening: (() => void) | null = null;
    let active = true;
    void onFilesDropped(onDrop).then((unlisten) => {
      if (active) stopListening = unlisten;
      else unlisten();
    });
    return () => {
      active = false;
      stopListening?.();
      window.removeEventListener('dragenter', enter);
      window.removeEventListener('dragover', overWindow);
      window.removeEventListener('dragleave', leave);
      window.removeEventListener('drop', drop);
    };
  }, [onDrop]);

  return over;
}
