// The back end and model picked last, kept in local storage as the default for new chats. Only
// the choice is kept: no key, no system prompt.
import type { ChatSettings, ProviderId } from '../domain';
import { readSetting, STORAGE_KEYS, writeSetting } from '../storage';
import type { Choice } from './choices';

const PROVIDER_IDS: readonly ProviderId[] = ['relay', 'claude', 'ollama', 'mlx'];

export function readLastChoice(): Choice {
  try {
    const value: unknown = JSON.parse(readSetting(STORAGE_KEYS.chatChoice) ?? 'null');
    if (value !== null && typeof value === 'object') {
      const { provider, model } = value as Record<string, unknown>;
      if (PROVIDER_IDS.includes(provider as ProviderId) && (provider === 'relay' || typeof model === 'string')) {
        return { provider: provider as ProviderId, model: provider === 'relay' ? null : (model as string) };
      }
    }
  } catch {
    // Unreadable: the relay, as on a fresh profile.
  }
  return { provider: 'relay', model: null };
}

export function writeLastChoice(choice: Choice): void {
  writeSetting(STORAGE_KEYS.chatChoice, JSON.stringify(choice));
}

/** A new chat's settings: the last choice, and no system prompt. */
export function newChatSettings(): ChatSettings {
  const { provider, model } = readLastChoice();
  return model === null ? { provider } : { provider, model };
}
