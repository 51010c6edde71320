// The user's companion in the main view (the header badge, the empty chat): asked of the core at
// start and again whenever the language changes. Outside the desktop app there is none.
import type { CompanionInfo } from '../commands';
import type { UpdateState } from '../domain';
import { useCoreAnswer } from '../useCoreAnswer';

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
  useCoreAnswer(language, load, (companion) => update({ companion }), 'companion');
}
