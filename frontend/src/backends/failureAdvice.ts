// A back end's failure as the chat tells it: a kind of failure the page recognises in plain words
// first, with a way forward where there is one (a local server that does not answer leads to the
// local-model panel, a model Ollama does not hold to the command that fetches it, a refused Claude
// key to its field), and the core's whole text under Details. Anything else is told as the core
// said it.
import type { TFunction } from 'i18next';
import type { ConversationMessage, FailureAction, ProviderId } from '../domain';
import { failureMessage, plainFailureMessage } from '../failures/failureMessage';
import { failureKind, PLAIN_LINES, type FailureKind } from '../failures/plainFailure';

const ACTIONS: Partial<Record<FailureKind, FailureAction>> = {
  claudeKeyRefused: 'openClaudeKey',
  ollamaNotRunning: 'openLocalModels',
  mlxNotRunning: 'openLocalModels',
};

export function failureAdvice(t: TFunction, provider: ProviderId, model: string | null, error: string): ConversationMessage {
  const kind = failureKind(provider, error);
  if (kind === null) return failureMessage((shown) => t('status.error', { error: shown }), error);
  const command = `ollama pull ${model ?? ''}`.trim();
  const line = t(`failures.${kind}`, { command, defaultValue: PLAIN_LINES[kind] });
  return plainFailureMessage(line, error, ACTIONS[kind]);
}
