// The first-run screens' actions and the way back to the welcome screen: consent, the language
// (chosen on its screen or changed later from the header) and the start of chatting. Each step
// is stored at once, so a restart resumes after it.
import type { ConversationMessage, UpdateState } from '../domain';
import { STORAGE_KEYS, writeSetting } from '../storage';

/** The part of the main view the first-run screens read and change. */
export interface OnboardingState {
  privacyPending: boolean;
  languagePending: boolean;
  showWelcome: boolean;
  language: string;
  apiKey: string;
  showSettings: boolean;
  messages: ConversationMessage[];
}

export function useOnboarding(update: UpdateState<OnboardingState>) {
  const acceptPrivacy = () => {
    writeSetting(STORAGE_KEYS.privacyAccepted, 'true');
    update({ privacyPending: false });
  };

  const confirmLanguage = (code: string) => {
    writeSetting(STORAGE_KEYS.uiLanguage, code);
    writeSetting(STORAGE_KEYS.languageSelected, 'true');
    update({ language: code, languagePending: false });
  };

  const chooseLanguage = (code: string) => {
    writeSetting(STORAGE_KEYS.uiLanguage, code);
    update({ language: code });
  };

  /** Leaves the welcome screen; without a key the settings drawer opens to take one. */
  const startChatting = () =>
    update((current) => ({ showWelcome: false, showSettings: current.apiKey === '' ? true : current.showSettings }));

  /** Home: the welcome screen again, the open conversation dropped. */
  const backToWelcome = () => update({ showWelcome: true, messages: [] });

  return { acceptPrivacy, confirmLanguage, chooseLanguage, startChatting, backToWelcome };
}
