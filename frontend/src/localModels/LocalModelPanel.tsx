// The lower half of the connection panel: the local Ollama server's switch and status, the
// installer and concierge buttons while it does not answer, its address with a connection check,
// and the models it holds. These settings do not change where chat prompts go.
import { useTranslation } from 'react-i18next';
import { DEFAULT_LOCAL_LLM_BASE_URL } from '../commands';
import { readableFailure } from '../failures/readableFailure';
import { statusWord, type StatusWord } from './localModelState';
import { SetupConcierge } from './SetupConcierge';
import { useLocalModels, type DebugSink } from './useLocalModels';
import { useLocalModelStore, type LocalModelStore } from './useLocalModelStore';
import './localModels.css';

interface Props {
  /** The relay key the chat uses. */
  apiKey: string;
  onDebugEntry: DebugSink;
  /** The root's store, which outlives the drawer; a panel on its own keeps one of its own. */
  store?: LocalModelStore;
}

const STATUS_COLOUR: Record<StatusWord, string> = {
  connecting: 'text-muted-foreground',
  ready: 'text-emerald-400',
  error: 'text-destructive',
  notConfigured: 'text-muted-foreground',
};

export function LocalModelPanel({ apiKey, onDebugEntry, store }: Props) {
  const { t } = useTranslation();
  const ownStore = useLocalModelStore();
  const { state, latest, update } = store ?? ownStore;
  const actions = useLocalModels({ state: latest, update, apiKey, log: onDebugEntry });

  const word = statusWord(state);
  const statusText = {
    connecting: t('localModels.connecting', { defaultValue: 'Connecting…' }),
    ready: t('localModels.ready', { defaultValue: 'Ready' }),
    error: t('localModels.error', { defaultValue: 'Error' }),
    notConfigured: t('localModels.notConfigured', { defaultValue: 'Not configured' }),
  }[word];

  const probing = state.localLlmStatus === 'probing';
  const installing = state.installStatus === 'installing';
  let installLabel = t('localModels.install', { defaultValue: 'Install Ollama for me' });
  if (installing) installLabel = t('localModels.installing', { defaultValue: 'Installing Ollama…' });
  else if (state.installStatus === 'success') installLabel = t('localModels.installed', { defaultValue: 'Ollama installed!' });

  return (
    <section aria-label={t('localModels.sectionLabel', { defaultValue: 'Local LLM' })} className="space-y-2.5">
      <div className="flex items-center gap-3">
        <label className="flex cursor-pointer items-center gap-2 text-sm font-semibold text-foreground">
          <input
            type="checkbox"
            checked={state.useLocalLlm}
            onChange={(event) => actions.switchLocalLlm(event.target.checked)}
            className="h-4 w-4 accent-pink-500"
          />
          {t('localModels.useLocalLlm', { defaultValue: 'Use Local LLM' })}
        </label>
        <span data-testid="local-llm-status" aria-live="polite" className={`text-xs font-semibold ${STATUS_COLOUR[word]}`}>
          {statusText}
        </span>
      </div>

      {state.useLocalLlm && state.localLlmStatus === 'error' && (
        <button type="button" disabled={installing} onClick={() => void actions.install()} className="local-models-wide button-glow">
          {installLabel}
        </button>
      )}
      {state.useLocalLlm && state.installStatus === 'error' && state.installFailure !== undefined && (
        <p role="status" data-testid="install-failed" className="text-xs text-amber-300">
          {t('localModels.installFailed', {
            reason: readableFailure(state.installFailure).summary,
            defaultValue: 'Ollama could not be installed: {{reason}}',
          })}
        </p>
      )}

      {/* A server without a model is not ready for a prompt either, so help stays on offer. */}
      {state.useLocalLlm && word !== 'ready' && (
        <button type="button" onClick={() => void actions.openConcierge()} className="local-models-wide local-models-help">
          {t('localModels.help', { defaultValue: 'Help me set this up' })}
        </button>
      )}

      {state.useLocalLlm && (
        <div className="space-y-2">
          <div className="flex gap-2">
            <input
              type="url"
              dir="ltr"
              spellCheck={false}
              autoComplete="off"
              value={state.localLlmBaseUrl}
              onChange={(event) => actions.editBaseUrl(event.target.value)}
              placeholder={DEFAULT_LOCAL_LLM_BASE_URL}
              aria-label={t('localModels.baseUrlLabel', { defaultValue: 'Ollama base URL' })}
              className="field py-1.5 font-mono text-xs"
            />
            <button type="button" disabled={probing} onClick={() => void actions.probe()} className="local-models-check-button">
              {probing
                ? t('localModels.checking', { defaultValue: 'Checking…' })
                : t('localModels.checkConnection', { defaultValue: 'Check connection' })}
            </button>
          </div>
          {state.localLlmModels.length > 0 && (
            <ul aria-label={t('localModels.modelListLabel', { defaultValue: 'Local models' })} className="flex flex-wrap gap-1.5">
              {state.localLlmModels.map((model, index) => (
                <li key={`${index}:${model}`} className="local-models-chip">
                  {model}
                </li>
              ))}
            </ul>
          )}
        </div>
      )}

      <SetupConcierge
        loading={state.conciergeLoading}
        response={state.conciergeResponse}
        step={state.conciergeStep}
        onNext={actions.nextConciergeStep}
        onClose={actions.closeConcierge}
      />
    </section>
  );
}
