// The root of the interface: owns the main-view state, runs the start-up and picks the screen.
import { useCallback, useEffect, useRef, useState } from 'react';
import { I18nextProvider, useTranslation } from 'react-i18next';
import { hasUserMessage } from '../chat/chatFlow';
import { Composer } from '../chat/Composer';
import { declineEveryPrompt, type JiraHook } from '../chat/jiraHook';
import { MessageList } from '../chat/MessageList';
import { SatisfactionSurvey } from '../chat/SatisfactionSurvey';
import { StreamingIndicator } from '../chat/StreamingIndicator';
import { markSurveyShown, readSurveyShown, surveyDue } from '../chat/survey';
import { useChatController } from '../chat/useChatController';
import { onStreamChunk, validateKey } from '../commands';
import { appendDebugEntry } from '../debugLog';
import { HistorySidebar } from '../history/HistorySidebar';
import { reopenThread, saveConversation, storeThreads } from '../history/threads';
import { failureText, isNative } from '../bridge';
import type { ChatThread, ConversationMessage } from '../domain';
import { applyLanguage, i18n } from '../i18n/setup';
import { LanguageSelection } from '../onboarding/LanguageSelection';
import { PrivacyConsent } from '../onboarding/PrivacyConsent';
import { WelcomeScreen } from '../onboarding/WelcomeScreen';
import { saveRelayKey } from '../secrets';
import { ConnectionPanel } from '../settings/ConnectionPanel';
import { SettingsDrawer } from '../settings/SettingsDrawer';
import { UsagePanel } from '../settings/UsagePanel';
import { STORAGE_KEYS, writeSetting } from '../storage';
import { ErrorScreen } from './ErrorScreen';
import { HeaderBar } from './HeaderBar';
import { initialMainViewState, isConnected, selectScreen, type MainViewState } from './mainViewState';
import { companionAtStart, relayKeyAtStart, versionAtStart } from './startupRequests';

/** The composer's text area, which Ctrl/Cmd+K focuses when it is on screen. */
export const COMPOSER_ID = 'composer';

type Change = Partial<MainViewState> | ((state: MainViewState) => Partial<MainViewState>);

/** `jiraHook` is offered every prompt before it is sent; tests give their own. */
export function App({ jiraHook = declineEveryPrompt }: { jiraHook?: JiraHook } = {}) {
  return (
    <ErrorScreen>
      <I18nextProvider i18n={i18n}>
        <Root jiraHook={jiraHook} />
      </I18nextProvider>
    </ErrorScreen>
  );
}

function Root({ jiraHook }: { jiraHook: JiraHook }) {
  const { t } = useTranslation();
  const [state, setState] = useState(() => {
    const initial = initialMainViewState();
    // Before the first render, so a stored language never flashes by in another one.
    applyLanguage(initial.language);
    return initial;
  });

  // Every change lands on the newest state, so answers arriving together all apply.
  const update = useCallback((change: Change) => {
    setState((current) => ({ ...current, ...(typeof change === 'function' ? change(current) : change) }));
  }, []);

  const appendSystemMessage = useCallback(
    (content: string) =>
      update((current) => ({ messages: [...current.messages, { role: 'system', content } as ConversationMessage] })),
    [update],
  );

  const latest = useRef(state);
  latest.current = state;
  const chat = useChatController({ state: latest, update, t, jiraHook });
  const handleStreamChunk = chat.handleChunk;

  // The survey asks at most once per page load, and not within a week of the last answer.
  const [surveyClosed, setSurveyClosed] = useState(false);
  const closeSurvey = (score?: number) => {
    if (score !== undefined) {
      update((current) => ({ debugLog: appendDebugEntry(current.debugLog, { type: 'info', message: `NPS score: ${score}` }) }));
    }
    markSurveyShown();
    setSurveyClosed(true);
  };

  // History changes are written whole, straight away; a failed write leaves the list in memory.
  const newChat = () => {
    const { messages, threads } = latest.current;
    if (messages.length === 0) {
      update({ input: '' });
      return;
    }
    const saved = saveConversation(threads, messages);
    storeThreads(saved);
    update({ threads: saved, messages: [], input: '' });
  };

  const openThread = (thread: ChatThread) => {
    const next = reopenThread(latest.current.threads, latest.current.messages, thread);
    storeThreads(next.threads);
    update({ threads: next.threads, messages: next.messages, historyOpen: false });
  };

  // Start-up, renewed when the language changes: the core's events, the companion, the version.
  useEffect(() => {
    if (!isNative()) return;
    let active = true;
    let unlisten: (() => void) | null = null;
    void onStreamChunk(handleStreamChunk).then((stop) => {
      if (active) unlisten = stop;
      else stop();
    });
    companionAtStart().then(
      (companion) => active && update({ companion }),
      (reason) => console.error('Failed to load companion:', reason),
    );
    versionAtStart().then(
      (appVersion) => active && update({ appVersion }),
      (reason) => console.error('Failed to load app version:', reason),
    );
    return () => {
      active = false;
      unlisten?.();
    };
  }, [state.language, handleStreamChunk, update]);

  useEffect(() => {
    applyLanguage(state.language);
  }, [state.language]);

  useEffect(() => {
    const onKeyDown = (event: KeyboardEvent) => {
      if (event.key.toLowerCase() !== 'k' || !(event.metaKey || event.ctrlKey)) return;
      event.preventDefault();
      document.getElementById(COMPOSER_ID)?.focus();
    };
    window.addEventListener('keydown', onKeyDown);
    return () => window.removeEventListener('keydown', onKeyDown);
  }, []);

  // The saved relay key (moved out of local storage first, if an old version left it there).
  useEffect(() => {
    let active = true;
    void relayKeyAtStart().then((key) => {
      if (!active) return;
      update((current) =>
        key && current.apiKey === ''
          ? { apiKey: key, keyStatus: 'valid', keySaved: true, keyLoaded: true }
          : { keyLoaded: true },
      );
    });
    return () => {
      active = false;
    };
  }, [update]);

  const chooseLanguage = (code: string) => {
    writeSetting(STORAGE_KEYS.uiLanguage, code);
    update({ language: code });
  };

  const acceptPrivacy = () => {
    writeSetting(STORAGE_KEYS.privacyAccepted, 'true');
    update({ privacyPending: false });
  };

  const confirmLanguage = (code: string) => {
    writeSetting(STORAGE_KEYS.uiLanguage, code);
    writeSetting(STORAGE_KEYS.languageSelected, 'true');
    update({ language: code, languagePending: false });
  };

  const saveKeyFromWelcome = (key: string) => {
    update({ apiKey: key, keyStatus: 'valid', keySaved: true });
    void saveRelayKey(key);
  };

  const startChatting = () => update((current) => ({ showWelcome: false, showSettings: current.apiKey === '' ? true : current.showSettings }));

  const editKey = (apiKey: string) => update({ apiKey, keyStatus: 'idle' });

  const connect = async () => {
    const key = state.apiKey;
    if (key.trim() === '' || state.keyStatus === 'validating') return;
    update({ keyStatus: 'validating' });
    try {
      await validateKey(key);
      update({ keyStatus: 'valid', keySaved: true, showSettings: false });
      void saveRelayKey(key);
      appendSystemMessage(t('status.connectedQuorvex'));
    } catch (reason) {
      update({ keyStatus: 'invalid' });
      appendSystemMessage(t('status.apiKeyValidationFailed', { error: failureText(reason) }));
    }
  };

  const screen = selectScreen(state);
  if (screen === 'privacy') return <PrivacyConsent onAccept={acceptPrivacy} />;
  if (screen === 'language') return <LanguageSelection appVersion={state.appVersion} onConfirm={confirmLanguage} />;
  if (screen === 'welcome') {
    return (
      <WelcomeScreen askForKey={state.keyLoaded && !state.keySaved} onSaveKey={saveKeyFromWelcome} onStart={startChatting} />
    );
  }

  return (
    <div className="flex h-full flex-col bg-background" data-screen="main">
      <HeaderBar
        appVersion={state.appVersion}
        connected={isConnected(state)}
        remainingCredits={state.remainingCredits}
        language={state.language}
        companion={state.companion}
        settingsOpen={state.showSettings}
        historyOpen={state.historyOpen}
        shareOpen={state.shareOpen}
        onLanguage={chooseLanguage}
        onNewChat={newChat}
        onHistory={() => update((current) => ({ historyOpen: !current.historyOpen }))}
        onShare={() => update((current) => ({ shareOpen: !current.shareOpen }))}
        onHome={() => update({ showWelcome: true, messages: [] })}
        onSettings={() => update((current) => ({ showSettings: !current.showSettings }))}
      />
      {state.showSettings && (
        <SettingsDrawer
          connection={<ConnectionPanel apiKey={state.apiKey} keyStatus={state.keyStatus} onEdit={editKey} onConnect={() => void connect()} />}
          panels={[<UsagePanel key="usage" remainingCredits={state.remainingCredits} language={state.language} />]}
        />
      )}
      <main className="flex min-h-0 flex-1 flex-col">
        <MessageList messages={state.messages} companion={state.companion} loading={state.loading} onFeedback={chat.feedback} />
        <StreamingIndicator phase={state.requestPhase} startTime={state.requestStartTime} />
        <Composer
          id={COMPOSER_ID}
          value={state.input}
          connected={isConnected(state)}
          loading={state.loading}
          canRetry={hasUserMessage(state.messages)}
          onChange={(input) => update({ input })}
          onSend={(text) => void chat.send(text)}
          onStop={chat.stop}
          onRetry={chat.retry}
        />
      </main>
      {state.historyOpen && (
        <HistorySidebar threads={state.threads} onOpen={openThread} onClose={() => update({ historyOpen: false })} />
      )}
      {surveyDue(state.messages.length, readSurveyShown(), Date.now(), surveyClosed) && (
        <SatisfactionSurvey onSubmit={(score) => closeSurvey(score)} onDismiss={() => closeSurvey()} />
      )}
    </div>
  );
}
