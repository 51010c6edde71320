// The core commands and events the page uses, one wrapper each. Outside the desktop app a
// wrapper either fails with a text naming itself or answers what a machine without the core
// would report, as noted on each. Every name is checked against the bridge contract as this
// module loads.
import { invoke, isNative, listen, unavailable, type Unlisten } from './bridge';
import { commandName, eventName } from './contract';
import type { StreamChunk } from './domain';

const COMMAND = {
  validateKey: commandName('quorvex_validate_key'),
  query: commandName('quorvex_query'),
  cancelQuery: commandName('cancel_query'),
  companionStatus: commandName('companion_status'),
  appVersion: commandName('app_version'),
  probeLocalLlm: commandName('local_llm_probe'),
  probeMlx: commandName('local_mlx_probe'),
  localChat: commandName('local_llm_chat'),
  installOllama: commandName('local_llm_install_ollama'),
} as const;

const EVENT = {
  streamChunk: eventName('stream-chunk'),
  installProgress: eventName('local-llm-install-progress'),
  companionUpdate: eventName('companion:update'),
  downloadFinished: eventName('download-finished'),
} as const;

export const DEFAULT_LOCAL_LLM_BASE_URL = 'http://127.0.0.1:11434';

/** Resolves when the relay accepts the key; rejects with the failure text otherwise. */
export async function validateKey(apiKey: string): Promise<void> {
  if (!isNative()) throw new Error(unavailable('validateKey'));
  await invoke(COMMAND.validateKey, { apiKey, apiUrl: null });
}

export interface ConversationEntry {
  role: 'user' | 'assistant';
  content: string;
}

export interface QueryParams {
  prompt: string;
  api_key: string;
  api_url: string | null;
  system_prompt: string | null;
  max_tokens: number | null;
  conversation: ConversationEntry[];
}

export interface QueryAnswer {
  query_id: string;
  model: string;
  provider: string;
  api_cost?: number | null;
  remaining_credits?: number | null;
}

export async function sendQuery(params: QueryParams): Promise<QueryAnswer> {
  if (!isNative()) throw new Error(unavailable('sendQuery'));
  return invoke<QueryAnswer>(COMMAND.query, { params });
}

export async function cancelQuery(queryId: string): Promise<void> {
  if (!isNative()) throw new Error(unavailable('cancelQuery'));
  await invoke(COMMAND.cancelQuery, { queryId });
}

export interface CompanionInfo {
  name: string;
  species: string;
  shiny: boolean;
  sprite: string;
  [field: string]: unknown;
}

export async function getCompanionInfo(): Promise<CompanionInfo> {
  if (!isNative()) throw new Error(unavailable('getCompanionInfo'));
  return invoke<CompanionInfo>(COMMAND.companionStatus, {});
}

/** The application's version text, such as "0.4.4". */
export async function getAppVersion(): Promise<string> {
  if (!isNative()) throw new Error(unavailable('getAppVersion'));
  return invoke<string>(COMMAND.appVersion, {});
}

export interface LocalLlmProbeResult {
  running: boolean;
  models: string[];
  base_url: string;
  error?: string | null;
  [field: string]: unknown;
}

export async function probeLocalLlm(baseUrl: string | null): Promise<LocalLlmProbeResult> {
  if (!isNative()) {
    return { running: false, models: [], base_url: baseUrl ?? DEFAULT_LOCAL_LLM_BASE_URL };
  }
  return invoke<LocalLlmProbeResult>(COMMAND.probeLocalLlm, { baseUrl });
}

/** The MLX-LM server's check; outside the desktop app it does not answer. */
export async function probeMlx(baseUrl: string | null): Promise<LocalLlmProbeResult> {
  if (!isNative()) return { running: false, models: [], base_url: baseUrl ?? '' };
  return invoke<LocalLlmProbeResult>(COMMAND.probeMlx, { baseUrl });
}

export interface LocalChatArgs {
  model: string;
  prompt: string;
  conversation?: ConversationEntry[];
  system_prompt?: string;
  baseUrl?: string;
  server: 'ollama' | 'mlx';
}

/** A prompt to a local server: answers the query's id at once, and the reply streams after. */
export async function localChat(args: LocalChatArgs): Promise<{ query_id: string }> {
  if (!isNative()) throw new Error(unavailable('localChat'));
  return invoke<{ query_id: string }>(COMMAND.localChat, { ...args });
}

export interface OllamaInstallResult {
  success: boolean;
  method: string;
  exit_code: number | null;
  stdout_tail: string;
  stderr_tail: string;
}

export async function installOllama(): Promise<OllamaInstallResult> {
  if (!isNative()) {
    return {
      success: false,
      method: 'unavailable',
      exit_code: null,
      stdout_tail: '',
      stderr_tail: 'Auto-install is only available inside the Loomi desktop app.',
    };
  }
  return invoke<OllamaInstallResult>(COMMAND.installOllama, {});
}

/** Subscribes to streamed reply pieces; outside the desktop app nothing is subscribed. */
export async function onStreamChunk(handler: (chunk: StreamChunk) => void): Promise<Unlisten> {
  return listen<StreamChunk>(EVENT.streamChunk, handler);
}

/** Subscribes to the installer's output lines; outside the desktop app nothing is subscribed. */
export async function onInstallProgress(handler: (line: string) => void): Promise<Unlisten> {
  return listen<string>(EVENT.installProgress, handler);
}

/**
 * Subscribes to the companion window's updates (the user's own companion, in whatever shape the
 * core sends it); outside the desktop app nothing is subscribed.
 */
export async function onCompanionUpdate(handler: (update: unknown) => void): Promise<Unlisten> {
  return listen<unknown>(EVENT.companionUpdate, handler);
}

/** How a file the page handed to the web view's downloads ended: the name it got, or why it was not written. */
export interface DownloadOutcome {
  fileName: string;
  error?: string | null;
}

/** Subscribes to the end of every download; outside the desktop app nothing is subscribed. */
export async function onDownloadFinished(handler: (outcome: DownloadOutcome) => void): Promise<Unlisten> {
  return listen<DownloadOutcome>(EVENT.downloadFinished, handler);
}
