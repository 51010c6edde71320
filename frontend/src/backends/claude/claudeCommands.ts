// The engine's commands: Claude on the Messages API with the user's own key. The key travels only
// in these calls and the credential store; it is never logged.
import { invoke, isNative, unavailable } from '../../bridge';
import type { ConversationEntry } from '../../commands';
import { commandName } from '../../contract';

const COMMAND = {
  initialize: commandName('initialize'),
  status: commandName('engine_status'),
  query: commandName('query'),
  checkKey: commandName('claude_check_key'),
} as const;

export interface EngineInit {
  status: 'ok' | 'needs_api_key';
  model?: string;
  [field: string]: unknown;
}

export interface EngineStatus {
  initialized: boolean;
  model: string;
  api_base: string;
  active_queries: number;
}

export interface EngineQueryParams {
  prompt: string;
  model?: string;
  max_tokens?: number;
  system_prompt?: string;
  conversation?: ConversationEntry[];
}

export interface KeyCheck {
  status: 'valid' | 'refused' | 'unreachable';
  detail?: string;
}

/** Hands the engine its key (empty to forget it). */
export async function initializeEngine(apiKey: string): Promise<EngineInit> {
  if (!isNative()) throw new Error(unavailable('initializeEngine'));
  return invoke<EngineInit>(COMMAND.initialize, { params: { api_key: apiKey } });
}

/** The engine's state; outside the desktop app there is no engine. */
export async function engineStatus(): Promise<EngineStatus | null> {
  if (!isNative()) return null;
  return invoke<EngineStatus>(COMMAND.status, {});
}

/** Starts a query; answers its id as soon as the stream has begun. */
export async function startEngineQuery(params: EngineQueryParams): Promise<{ query_id: string }> {
  if (!isNative()) throw new Error(unavailable('startEngineQuery'));
  return invoke<{ query_id: string }>(COMMAND.query, { params });
}

export async function checkClaudeKey(apiKey: string): Promise<KeyCheck> {
  if (!isNative()) throw new Error(unavailable('checkClaudeKey'));
  return invoke<KeyCheck>(COMMAND.checkKey, { apiKey });
}
