// What the model picker offers, built from what the page knows of each back end: the relay
// always; Claude's default model (the engine's) and the current ones; each model the last
// successful Ollama check found; each model of an MLX-LM server that answered. Local models show
// only while the local-model switch is on.
import type { ChatSettings, ProviderId } from '../domain';
import { CLAUDE_MODELS } from './claude/claudeModels';

export interface Choice {
  provider: ProviderId;
  model: string | null;
}

export interface ChoiceSources {
  /** The engine's default model, once `engine_status` has told it. */
  engineModel: string | null;
  useLocalModels: boolean;
  ollamaModels: readonly string[];
  mlxModels: readonly string[];
}

export const RELAY_CHOICE: Choice = { provider: 'relay', model: null };

export function pickerChoices(sources: ChoiceSources): Choice[] {
  const claude = [...new Set([...(sources.engineModel ? [sources.engineModel] : []), ...CLAUDE_MODELS])];
  return [
    RELAY_CHOICE,
    ...claude.map((model) => ({ provider: 'claude' as const, model })),
    ...(sources.useLocalModels ? sources.ollamaModels.map((model) => ({ provider: 'ollama' as const, model })) : []),
    ...(sources.useLocalModels ? sources.mlxModels.map((model) => ({ provider: 'mlx' as const, model })) : []),
  ];
}

/** One text per choice, for a <select>'s values. */
export const choiceKey = (choice: Choice): string => `${choice.provider}:${choice.model ?? ''}`;

export const choiceOf = (settings: ChatSettings): Choice => ({
  provider: settings.provider,
  model: settings.provider === 'relay' ? null : settings.model ?? null,
});

export const sameChoice = (a: Choice, b: Choice) => choiceKey(a) === choiceKey(b);
