// A back end's failure as the chat tells it, with a way forward where there is one: a local server
// that does not answer leads to the local-model panel, a model Ollama does not hold to the command
// that fetches it, a refused Claude key to its field. Everything else is told as the core said it.
import type { TFunction } from 'i18next';
import type { ConversationMessage, ProviderId } from '../domain';
import { failureMessage } from '../failures/failureMessage';

const LOCAL_NOT_RUNNING = /not running|connection refused|could ?n[o']t connect|failed to connect|connect(ion)? (failure|failed)|unreachable/i;
const MODEL_NOT_FOUND = /model .*not found|not found.*model|try pulling/i;
const KEY_REFUSED = /\b401\b|invalid x-api-key|authentication_error/i;

export function failureAdvice(t: TFunction, provider: ProviderId, model: string | null, error: string): ConversationMessage {
  const told = (template: string, extra: Record<string, string> = {}, action?: ConversationMessage['action']) =>
    failureMessage((shown) => t(template, { error: shown, ...extra }), error, action);
  if (provider === 'claude' && KEY_REFUSED.test(error)) {
    return told('failures.claudeKeyRefused', {}, 'openClaudeKey');
  }
  if (provider === 'ollama' && MODEL_NOT_FOUND.test(error)) {
    return told('failures.ollamaModelMissing', { command: `ollama pull ${model ?? ''}`.trim() });
  }
  if ((provider === 'ollama' || provider === 'mlx') && LOCAL_NOT_RUNNING.test(error)) {
    return told(provider === 'ollama' ? 'failures.ollamaNotRunning' : 'failures.mlxNotRunning', {}, 'openLocalModels');
  }
  return told('status.error');
}
