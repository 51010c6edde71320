// The finder of the last code block, loaded after the first paint and kept: the clipboard takes
// text only while the key press that asked for it is being handled, so once a reply is on screen
// the finder must already be here to answer at once.
import type { lastCodeBlock } from './lastCodeBlock';

type Finder = typeof lastCodeBlock;

let finder: Finder | null = null;
let loading: Promise<Finder> | null = null;

export function loadCodeFinder(): Promise<Finder> {
  loading ??= import('./lastCodeBlock').then(
    (module) => (finder = module.lastCodeBlock),
    (reason: unknown) => {
      // Asked again at the next reply or key press.
      loading = null;
      throw reason;
    },
  );
  return loading;
}

/** The finder, when it has arrived. */
export const loadedCodeFinder = (): Finder | null => finder;
