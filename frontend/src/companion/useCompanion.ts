// The user's companion in the main view (the header badge, the empty chat): asked of the core at
// start and again whenever the language changes. Outside the desktop app there is none.
import { useEffect } from 'react';
import { isNative } from '../bridge';
import type { CompanionInfo } from '../commands';
import type { UpdateState } from '../domain';

export interface CompanionViewState {
  companion: CompanionInfo | null;
}

interface Options {
  language: string;
  update: UpdateState<CompanionViewState>;
  /** Asks the core for the companion. */
  load: () => Promise<CompanionInfo>;
}

export function useCompanion({ language, update, load }: Options) {
  useEffect(() => {
    if (!isNative()) return;
    let active = true;
    load().then(
      (companion) => active && update({ companion }),
      (reason) => console.error('Failed to load companion:', reason),
    );
    return () => {
      active = false;
    };
  }, [language, load, update]);
}
