// The record the root of the interface owns: everything more than one screen or panel reads.
import type { CompanionInfo } from '../commands';
import type { DebugEntry } from '../debugLog';
import { normaliseLanguage } from '../i18n/languages';
import type { ChatThread, ConversationMessage, KeyStatus, RequestPhase } from '../domain';
import { readThreads } from '../history/threads';
import { readSetting, STORAGE_KEYS } from '../storage';


export interface MainViewState {
  privacyPending: boolean;
  languagePending: boolean;
  showWelcome: boolean;
  language: string;
  messages: ConversationMessage[];
  input: string;
  companion: CompanionInfo | null;
  loading: boolean;
  requestPhase: RequestPhase;
  requestStartTime: number;
  apiKey: string;
  keyStatus: KeyStatus;
  /** Whether the relay key has been read from its store yet (it arrives asynchronously). */
  keyLoaded: boolean;
  /** Whether a relay key is saved (in the credential store, or for this session in a browser). */
  keySaved: boolean;
  remainingCredits: number | null;
  appVersion: string;
  showSettings: boolean;
  historyOpen: boolean;
  shareOpen: boolean;
  threads: ChatThread[];
  debugLog: DebugEntry[];
}

function browserLanguage(): string {
  return typeof navigator === 'undefined' ? '' : navigator.language ?? '';
}

export function initialMainViewState(): MainViewState {
  return {
    privacyPending: readSetting(STORAGE_KEYS.privacyAccepted) === null,
    languagePending: readSetting(STORAGE_KEYS.languageSelected) === null,
    showWelcome: true,
    language: normaliseLanguage(readSetting(STORAGE_KEYS.uiLanguage) ?? browserLanguage()),
    messages: [],
    input: '',
    companion: null,
    loading: false,
    requestPhase: 'idle',
    requestStartTime: 0,
    apiKey: '',
    keyStatus: 'idle',
    keyLoaded: false,
    keySaved: false,
    remainingCredits: null,
    appVersion: '',
    showSettings: false,
    historyOpen: false,
    shareOpen: false,
    threads: readThreads(),
    debugLog: [],
  };
}

export type Screen = 'privacy' | 'language' | 'welcome' | 'main';

/** Exactly one screen shows; the first whose flag is still set wins. */
export function selectScreen(state: Pick<MainViewState, 'privacyPending' | 'languagePending' | 'showWelcome'>): Screen {
  if (state.privacyPending) return 'privacy';
  if (state.languagePending) return 'language';
  if (state.showWelcome) return 'welcome';
  return 'main';
}

export const isConnected = (state: Pick<MainViewState, 'keyStatus'>) => state.keyStatus === 'valid';
