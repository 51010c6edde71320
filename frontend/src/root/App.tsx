// The root of the interface: owns the main-view state, hands each feature its part of it and its
// start-up answers, and picks the screen. What a feature does lives in its own folder and hook.
import { useCallback, useEffect, useMemo, useRef, useState } from 'react';
import { I18nextProvider, useTranslation } from 'react-i18next';
import { useCoreAnswer } from '../useCoreAnswer';
import { AppearancePanel } from '../appearance/AppearancePanel';
import { useAppearance } from '../appearance/useAppearance';
import { pickerChoices, type Choice } from '../backends/choices';
import { writeLastChoice } from '../backends/lastChoice';
import { ChatSettingsBar } from '../chat/ChatSettingsBar';
import { hasUserMessage } from '../chat/chatFlow';
import { totalsOf } from '../chat/usageTotals';
import { Composer } from '../chat/Composer';
import type { JiraHook } from '../chat/jiraHook';
import { MessageList } from '../chat/MessageList';
import { SatisfactionSurvey } from '../chat/SatisfactionSurvey';
import { StreamingIndicator } from '../chat/StreamingIndicator';
import { useChatController } from '../chat/useChatController';
import { useSurvey } from '../chat/useSurvey';
import { useCompanion } from '../companion/useCompanion';
import { appendDebugEntry } from '../debugLog';
import { DebugLogButton } from '../debugLogViewer/DebugLogButton';
import { DebugLogViewer } from '../debugLogViewer/DebugLogViewer';
import { useDebugLogViewer } from '../debugLogViewer/useDebugLogViewer';
import type { ConversationMessage, FailureAction, StateChange } from '../domain';
import { HistoryFilesPanel } from '../history/HistoryFilesPanel';
import { HISTORY_SEARCH_ID, HistorySidebar } from '../history/HistorySidebar';
import { useHistory } from '../history/useHistory';
import { LocalModelPanel } from '../localModels/LocalModelPanel';
import { effectiveBaseUrl } from '../localModels/localModelState';
import { useLocalModelStore } from '../localModels/useLocalModelStore';
import { useMlxProbe } from '../localModels/useMlxProbe';
import { applyLanguage, i18n } from '../i18n/setup';
import { JiraPanel } from '../jira/JiraPanel';
import { useJiraTicketHook } from '../jira/useJiraTicketHook';
import { LanguageSelection } from '../onboarding/LanguageSelection';
import { PrivacyConsent } from '../onboarding/PrivacyConsent';
import { useOnboarding } from '../onboarding/useOnboarding';
import { WelcomeScreen } from '../onboarding/WelcomeScreen';
import { ClaudeKeyField } from '../settings/ClaudeKeyField';
import { ConnectionPanel } from '../settings/ConnectionPanel';
import { headerButtonNamed } from '../settings/headerButton';
import { SettingsCard, SettingsPanel } from '../settings/SettingsPanel';
import { UsagePanel } from '../settings/UsagePanel';
import { useClaudeKey } from '../settings/useClaudeKey';
import { useRelayKey } from '../settings/useRelayKey';
import { ShareDialog } from '../share/ShareDialog';
import { CopyNotice } from '../shortcuts/CopyNotice';
import { ShortcutSheet } from '../shortcuts/ShortcutSheet';
import { useAppShortcuts } from '../shortcuts/useAppShortcuts';
import { UpdatesPanel } from '../updates/UpdatesPanel';
import { useUpdateCheck } from '../updates/useUpdateCheck';
import { ErrorScreen } from './ErrorScreen';
import { showCompanionWindow } from './companionWindow';
import { HeaderBar } from './HeaderBar';
import { initialMainViewState, isConnected, selectScreen, type MainViewState } from './mainViewState';
import { sharedForm } from './sharedForm';
import { companionAtStart, relayKeyAtStart, versionAtStart } from './startupRequests';

/** The composer's text area, where ↑ brings back the last prompt. */
export const COMPOSER_ID = 'composer';

/** `jiraHook` is offered every prompt before it is sent (by default the Jira integration's); tests give their own. */
export function App({ jiraHook }: { jiraHook?: JiraHook } = {}) {
  return (
    <ErrorScreen>
      <I18nextProvider i18n={i18n}>
        <Root jiraHook={jiraHook} />
      </I18nextProvider>
    </ErrorScreen>
  );
}

function Root({ jiraHook }: { jiraHook?: JiraHook }) {
  const { t } = useTranslation();
  const [state, setState] = useState(() => {
    const initial = initialMainViewState();
    // Before the first render, so a stored language never flashes by in another one.
    applyLanguage(initial.language);
    return initial;
  });

  // Every change lands on the newest state, so answers arriving together all apply.
  const update = useCallback((change: StateChange<MainViewState>) => {
    setState((current) => ({ ...current, ...(typeof change === 'function' ? change(current) : change) }));
  }, []);

  const latest = useRef(state);
  latest.current = state;

  const ticketHook = useJiraTicketHook({ update, t });
  const localModels = useLocalModelStore();
  useMlxProbe(localModels);
  // What the back ends can take, read as a prompt is sent: local models only from their last check.
  const backends = useCallback(() => {
    const local = localModels.latest.current;
    return {
      claudeKeySaved: latest.current.claudeKeySaved,
      ollamaModels: local.useLocalLlm ? local.foundModels : [],
      mlxModels: local.useLocalLlm ? local.mlxModels : [],
      ollamaBaseUrl: effectiveBaseUrl(local.localLlmBaseUrl),
    };
  }, [localModels.latest]);
  // The history writes a conversation the user left while its reply ran; it is made below.
  const writeAway = useRef<(id: string, messages: readonly ConversationMessage[]) => void>(() => {});
  const chat = useChatController({
    state: latest,
    update,
    t,
    jiraHook: jiraHook ?? ticketHook,
    backends,
    writeAway: useCallback((id: string, messages: readonly ConversationMessage[]) => writeAway.current(id, messages), []),
  });
  useCompanion({ language: state.language, update, load: companionAtStart });
  const claudeKey = useClaudeKey({ update });
  const logDebug = (entry: Parameters<typeof appendDebugEntry>[1]) =>
    update((current) => ({ debugLog: appendDebugEntry(current.debugLog, entry) }));

  // The version, asked for at start and again whenever the language changes.
  useCoreAnswer(state.language, versionAtStart, (appVersion) => update({ appVersion }), 'app version');

  useEffect(() => {
    applyLanguage(state.language);
  }, [state.language]);

  const relayKey = useRelayKey({ state, update, t, savedKey: relayKeyAtStart });
  const onboarding = useOnboarding(update);
  const reply = useMemo(() => ({ detach: chat.detach, leftBehind: chat.leftBehind }), [chat.detach, chat.leftBehind]);
  const history = useHistory({ state: latest, update, t, reply });
  writeAway.current = history.writeAway;
  const shortcuts = useAppShortcuts({
    enabled: selectScreen(state) === 'main',
    messages: () => latest.current.messages,
    streaming: () => latest.current.loading,
    historyOpen: () => latest.current.historyOpen,
    newChat: history.newChat,
    openHistory: () => update({ historyOpen: true }),
    stop: chat.stop,
    editLastPrompt: chat.editLastPrompt,
    composerId: COMPOSER_ID,
    historySearchId: HISTORY_SEARCH_ID,
  });
  const survey = useSurvey(state.earlierCount + state.messages.length, update);
  const appearance = useAppearance();
  const debugViewer = useDebugLogViewer();
  const updates = useUpdateCheck(state.appVersion);
  const shared = useMemo(() => sharedForm(state.messages), [state.messages]);
  const local = localModels.state;
  const choices = useMemo(
    () =>
      pickerChoices({
        engineModel: state.engineModel,
        useLocalModels: local.useLocalLlm,
        ollamaModels: local.foundModels,
        mlxModels: local.mlxModels,
      }),
    [state.engineModel, local.useLocalLlm, local.foundModels, local.mlxModels],
  );

  /** Opens the settings panel at the part a failure or a choice needs. */
  const openSettingsAt = (settingsFocus: 'claudeKey' | 'localModels') => update({ showSettings: true, settingsFocus });
  // Kept the same between renders: every message of the list takes it, and a new one each time
  // would draw them all again with each piece of a streaming reply.
  const onAction = useCallback(
    (action: FailureAction) => update({ showSettings: true, settingsFocus: action === 'openClaudeKey' ? 'claudeKey' : 'localModels' }),
    [update],
  );
  const choose = (choice: Choice) => {
    writeLastChoice(choice);
    update((current) => ({
      chatSettings: { ...current.chatSettings, provider: choice.provider, ...(choice.model === null ? { model: undefined } : { model: choice.model }) },
    }));
    // Claude needs the user's key: picking it without one leads to the key's field.
    if (choice.provider === 'claude' && !state.claudeKeySaved) openSettingsAt('claudeKey');
  };
  const onRelay = state.chatSettings.provider === 'relay';
  const composerReady = !onRelay || isConnected(state);

  const screen = selectScreen(state);
  if (screen === 'privacy') return <PrivacyConsent onAccept={onboarding.acceptPrivacy} />;
  if (screen === 'language') return <LanguageSelection appVersion={state.appVersion} onConfirm={onboarding.confirmLanguage} />;
  if (screen === 'welcome') {
    return (
      <WelcomeScreen askForKey={state.keyLoaded && !state.keySaved} onSaveKey={relayKey.saveKey} onStart={onboarding.startChatting} />
    );
  }

  return (
    <div className="flex h-full flex-col bg-background" data-screen="main">
      <HeaderBar
        appVersion={state.appVersion}
        connected={isConnected(state)}
        relayUnreachable={state.relayUnreachable}
        remainingCredits={state.remainingCredits}
        language={state.language}
        companion={state.companion}
        settingsOpen={state.showSettings}
        historyOpen={state.historyOpen}
        shareOpen={state.shareOpen}
        onLanguage={onboarding.chooseLanguage}
        onNewChat={history.newChat}
        onHistory={history.toggleSidebar}
        onShare={() => update((current) => ({ shareOpen: !current.shareOpen }))}
        onHome={() => {
          history.leaveConversation();
          onboarding.backToWelcome();
        }}
        onSettings={() => update((current) => ({ showSettings: !current.showSettings, settingsFocus: null }))}
        onCompanion={showCompanionWindow}
      />
      {state.showSettings && (
        <SettingsPanel
          request={state.settingsFocus}
          onClose={() => update({ showSettings: false, settingsFocus: null })}
          returnFocus={() => headerButtonNamed(t('header.settings'))}
          sections={{
            connection: (
              <>
                <SettingsCard>
                  <h3 className="settings-card-title">{t('settingsPanel.relayKey')}</h3>
                  <ConnectionPanel
                    apiKey={state.apiKey}
                    keyStatus={state.keyStatus}
                    onEdit={relayKey.editKey}
                    onConnect={() => void relayKey.connect()}
                    withLocalModels={false}
                    claudeKey={
                      <div className="space-y-2.5">
                        <h3 className="settings-card-title">{t('settings.claudeSection')}</h3>
                        <ClaudeKeyField
                          saved={state.claudeKeySaved}
                          status={state.claudeKeyStatus}
                          focus={state.settingsFocus === 'claudeKey'}
                          onSave={(key) => void claudeKey.save(key)}
                          onRemove={() => void claudeKey.remove()}
                        />
                      </div>
                    }
                  />
                </SettingsCard>
                <UsagePanel remainingCredits={state.remainingCredits} language={state.language} />
              </>
            ),
            localModels: (
              <SettingsCard>
                <LocalModelPanel apiKey={state.apiKey} onDebugEntry={logDebug} store={localModels} />
              </SettingsCard>
            ),
            jira: <JiraPanel />,
            updates: <UpdatesPanel appVersion={state.appVersion} updates={updates} />,
            appearance: <AppearancePanel appearance={appearance} />,
            history: <HistoryFilesPanel onImported={history.changes.notify} />,
            diagnostics: (
              <SettingsCard>
                <h3 className="settings-card-title">{t('settingsPanel.debugLog')}</h3>
                <p className="text-xs text-muted-foreground">{t('settingsPanel.debugLogHint')}</p>
                <DebugLogButton onOpen={debugViewer.show} />
              </SettingsCard>
            ),
          }}
        />
      )}
      <main className="flex min-h-0 flex-1 flex-col">
        <MessageList
          messages={state.messages}
          companion={state.companion}
          loading={state.loading}
          onFeedback={chat.feedback}
          onAction={onAction}
          found={state.foundMessage}
          earlierCount={state.earlierCount}
          onNearStart={history.loadEarlier}
          turns={chat.turns}
        />
        <StreamingIndicator phase={state.requestPhase} startTime={state.requestStartTime} notice={state.streamNotice} />
        <Composer
          id={COMPOSER_ID}
          value={state.input}
          connected={composerReady}
          loading={state.loading}
          canRetry={hasUserMessage(state.messages)}
          onChange={(input) => update({ input })}
          onSend={(text) => void chat.send(text)}
          onStop={chat.stop}
          onRetry={chat.retry}
          stopHint={onRelay ? t('picker.relayHint') : undefined}
          toolbar={
            <ChatSettingsBar
              choices={choices}
              settings={state.chatSettings}
              onChoose={choose}
              onSystemPrompt={(systemPrompt) => update((current) => ({ chatSettings: { ...current.chatSettings, systemPrompt } }))}
            />
          }
        />
      </main>
      {state.historyOpen && (
        <HistorySidebar
          changes={history.changes}
          onOpen={(id, position) => void history.open(id, position)}
          onDelete={history.remove}
          onNewChat={history.newChatFromSidebar}
          onClose={history.closeSidebar}
        />
      )}
      {state.shareOpen && state.earlierCount === 0 && <ShareDialog messages={shared} totals={totalsOf(state.messages)} onClose={() => update({ shareOpen: false })} />}
      {debugViewer.open && (
        <DebugLogViewer entries={state.debugLog} filter={debugViewer.filter} onFilter={debugViewer.setFilter} onClose={debugViewer.close} />
      )}
      {shortcuts.sheetOpen && <ShortcutSheet platform={shortcuts.platform} available={shortcuts.available} onClose={shortcuts.closeSheet} />}
      <CopyNotice shown={shortcuts.noticeShown} copies={shortcuts.copies} />
      {survey.due && <SatisfactionSurvey onSubmit={(score) => survey.close(score)} onDismiss={() => survey.close()} />}
    </div>
  );
}
