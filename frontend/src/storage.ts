// The page's persisted settings: string values in the web view's local storage. Reads that fail
// count as absent and writes that fail are ignored, so a full or blocked storage never breaks a
// screen (the in-memory state has already changed by then). A caller that must tell the user
// about a failed write asks `storeSetting`, which answers the reason.

export const STORAGE_KEYS = {
  privacyAccepted: 'quorvex_privacy_accepted',
  languageSelected: 'quorvex_language_selected',
  uiLanguage: 'quorvex_ui_language',
  /** Read once at start to move an old key into the credential store; never written. */
  legacyApiKey: 'quorvex_api_key',
  useLocalLlm: 'quorvex_use_local_llm',
  localLlmBaseUrl: 'quorvex_local_llm_base_url',
  /** The models the last successful check of the Ollama server found (names only). */
  localLlmFoundModels: 'quorvex_local_llm_found_models',
  /** The history of earlier versions: read at start, moved into the core's store, then removed. */
  chatThreads: 'quorvex_chat_threads',
  jiraConfig: 'quorvex_jira_config',
  jiraProjects: 'quorvex_jira_projects',
  npsLastShown: 'quorvex_nps_last_shown',
  theme: 'quorvex_theme',
  fontSize: 'quorvex_font_size',
  /** The back end and model last picked, the default for a new chat (never a key). */
  chatChoice: 'quorvex_chat_choice',
} as const;

export type StorageKey = (typeof STORAGE_KEYS)[keyof typeof STORAGE_KEYS];

export function readSetting(key: StorageKey): string | null {
  try {
    return window.localStorage.getItem(key);
  } catch {
    return null;
  }
}

/** Why a write failed, in words a person can read. */
function failureReason(error: unknown): string {
  if (error !== null && typeof error === 'object' && 'message' in error) {
    const message = String((error as { message: unknown }).message).trim();
    if (message !== '') return message;
  }
  return String(error);
}

/** Stores `value` under `key`; answers null when it was stored, else why it was not. */
export function storeSetting(key: StorageKey, value: string): string | null {
  try {
    window.localStorage.setItem(key, value);
    return null;
  } catch (error) {
    return failureReason(error);
  }
}

export function writeSetting(key: StorageKey, value: string): void {
  // Storage full or unavailable: the setting lives for this session only.
  storeSetting(key, value);
}

export function removeSetting(key: StorageKey): void {
  try {
    window.localStorage.removeItem(key);
  } catch {
    // Nothing to do: a storage we cannot reach holds nothing we could remove.
  }
}

/** A JSON list stored under `key`; anything unreadable gives the empty list. */
export function readJsonList<T>(key: StorageKey): T[] {
  const text = readSetting(key);
  if (text === null) return [];
  try {
    const value: unknown = JSON.parse(text);
    return Array.isArray(value) ? (value as T[]) : [];
  } catch {
    return [];
  }
}
