// The record the root of the interface owns: everything more than one screen or panel reads.
// Each feature declares the part it reads and changes; this record is all of them together.
import { newChatSettings } from '../backends/lastChoice';
import type { ChatState } from '../chat/useChatController';
import type { SurveyState } from '../chat/useSurvey';
import type { CompanionInfo } from '../commands';
import type { CompanionViewState } from '../companion/useCompanion';
import type { DebugEntry } from '../debugLog';
import type { ConversationMessage, FoundMessage, KeyStatus, RequestPhase } from '../domain';
import type { HistoryState } from '../history/useHistory';
import { normaliseLanguage } from '../i18n/languages';
import type { OnboardingState } from '../onboarding/useOnboarding';
import type { ClaudeKeyState } from '../settings/useClaudeKey';
import type { RelayKeyState } from '../settings/useRelayKey';
import { readSetting, STORAGE_KEYS } from '../storage';

export interface MainViewState
  extends OnboardingState, ChatState, RelayKeyState, ClaudeKeyState, HistoryState, CompanionViewState, SurveyState {
  privacyPending: boolean;
  languagePending: boolean;
  showWelcome: boolean;
  language: string;
  messages: ConversationMessage[];
  earlierCount: number;
  input: string;
  companion: CompanionInfo | null;
  loading: boolean;
  requestPhase: RequestPhase;
  requestStartTime: number;
  apiKey: string;
  keyStatus: KeyStatus;
  keyLoaded: boolean;
  keySaved: boolean;
  remainingCredits: number | null;
  appVersion: string;
  showSettings: boolean;
  historyOpen: boolean;
  shareOpen: boolean;
  conversationId: string | null;
  foundMessage: FoundMessage | null;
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
    earlierCount: 0,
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
    conversationId: null,
    foundMessage: null,
    debugLog: [],
    relayUnreachable: false,
    chatSettings: newChatSettings(),
    streamNotice: null,
    settingsFocus: null,
    claudeKeySaved: false,
    claudeKeyStatus: { kind: 'idle' },
    engineModel: null,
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
