// The local-model part of the main view: where the local Ollama server is, what its last check
// found, how the installer went, and where the setup concierge stands. The switch, the address
// and the models the last successful check found are stored settings; everything else starts
// afresh.
import { DEFAULT_LOCAL_LLM_BASE_URL } from '../commands';
import { readSetting, STORAGE_KEYS } from '../storage';
import type { ConciergeAnswer } from './conciergeAnswer';

export type LocalLlmStatus = 'idle' | 'probing' | 'ready' | 'error';
export type InstallStatus = 'idle' | 'installing' | 'success' | 'error';

export interface LocalModelState {
  useLocalLlm: boolean;
  localLlmBaseUrl: string;
  localLlmStatus: LocalLlmStatus;
  localLlmModels: string[];
  /**
   * The models of the last successful check, also from an earlier run: what the model picker
   * offers, so a conversation with a local model reopens with it before anything is checked again.
   */
  foundModels: string[];
  /** The models of the MLX-LM server at its default address, when it answered its last check. */
  mlxModels: string[];
  /** Why the last check or installation failed; never shown, only told to the concierge. */
  localLlmLastError?: string;
  installStatus: InstallStatus;
  /** Why the last installation failed, shown under the installer's button until the next one. */
  installFailure?: string;
  conciergeResponse: ConciergeAnswer | null;
  /** The concierge step on screen, from 0; the number of steps means all are done. */
  conciergeStep: number;
  conciergeLoading: boolean;
}

export function initialLocalModelState(): LocalModelState {
  return {
    // On unless the user switched it off. The switch decides whether local models are offered in
    // the model picker; they appear there only after a check found them anyway, so on costs a
    // fresh profile nothing and shows them as soon as they exist.
    useLocalLlm: (readSetting(STORAGE_KEYS.useLocalLlm) ?? '1') === '1',
    localLlmBaseUrl: readSetting(STORAGE_KEYS.localLlmBaseUrl) ?? DEFAULT_LOCAL_LLM_BASE_URL,
    localLlmStatus: 'idle',
    localLlmModels: [],
    foundModels: storedFoundModels(),
    mlxModels: [],
    installStatus: 'idle',
    conciergeResponse: null,
    conciergeStep: 0,
    conciergeLoading: false,
  };
}

function storedFoundModels(): string[] {
  try {
    const value: unknown = JSON.parse(readSetting(STORAGE_KEYS.localLlmFoundModels) ?? '[]');
    return Array.isArray(value) ? value.filter((name): name is string => typeof name === 'string' && name !== '') : [];
  } catch {
    return [];
  }
}

/** The address to use: the field's text, or the default one when the field is blank. */
export function effectiveBaseUrl(field: string): string {
  return field.trim() === '' ? DEFAULT_LOCAL_LLM_BASE_URL : field;
}

/** Which words sit beside the check box. "Ready" needs a model to talk to, not just a server. */
export type StatusWord = 'connecting' | 'ready' | 'error' | 'notConfigured';

export function statusWord(state: Pick<LocalModelState, 'localLlmStatus' | 'localLlmModels'>): StatusWord {
  if (state.localLlmStatus === 'probing') return 'connecting';
  if (state.localLlmStatus === 'ready' && state.localLlmModels.length > 0) return 'ready';
  if (state.localLlmStatus === 'error') return 'error';
  return 'notConfigured';
}
