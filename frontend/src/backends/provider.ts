// The one seam between the chat and the back ends that answer it. Each back end is a folder of
// its own holding a `Provider`; `registry.ts` lists them. The chat only ever asks a provider to
// send, to stop, and whether it is ready for a given model.
import type { ConversationEntry } from '../commands';
import type { ProviderId } from '../domain';

export interface ChatRequest {
  prompt: string;
  /** The conversation before this prompt: prompts and replies only. */
  conversation: ConversationEntry[];
  /** Null (or blank) sends none. */
  systemPrompt: string | null;
  /** The model chosen for the conversation; the relay picks its own. */
  model: string | null;
}

/** What a back end needs from the page besides the request: keys and addresses the user set. */
export interface SendContext {
  relayKey: string;
  ollamaBaseUrl: string | null;
}

/** A query's answer as the chat uses it. */
export interface SentQuery {
  queryId: string;
  model?: string;
  provider?: string;
  cost?: number;
  remainingCredits?: number | null;
}

/** What the page knows of the back ends' state, to tell whether one can take a prompt. */
export interface BackendState {
  claudeKeySaved: boolean;
  ollamaModels: readonly string[];
  mlxModels: readonly string[];
}

/** Why a back end cannot take a prompt yet, or null when it can. */
export type Unready = 'claudeKey' | 'localModelGone' | null;

export interface Provider {
  id: ProviderId;
  /**
   * The relay answers only after the reply's last piece, so its query cannot be stopped on the
   * server: Stop only stops showing it. The others answer as their stream starts, and Stop
   * cancels them.
   */
  answersAfterStream: boolean;
  /** Local back ends report a speed; the page measures one when they do not. */
  measuresSpeed: boolean;
  send(request: ChatRequest, context: SendContext): Promise<SentQuery>;
  /** Stops the query and closes its server connection. */
  stop(queryId: string): Promise<void>;
  unready(model: string | null, state: BackendState): Unready;
}

/** The system prompt as sent: none when blank. */
export function systemPromptOf(request: ChatRequest): string | null {
  const text = request.systemPrompt?.trim() ?? '';
  return text === '' ? null : request.systemPrompt;
}
