// The setup-concierge request: what the page tells the relay about this machine's local model,
// and the POST to the relay the core uses. The page asks; it never runs what comes back.
import { getRelayInfo } from './relayInfo';
import { readConciergeAnswer, type ConciergeAnswer } from './conciergeAnswer';
import type { LocalModelState } from './localModelState';

export const CONCIERGE_PATH = '/v2/setup-concierge';

/** The request body; the relay reads the keys in this order. */
export interface ConciergeBody {
  platform: string;
  arch: 'arm64' | 'x64';
  ollama_installed: boolean;
  docker_installed: false;
  ports_reachable: { ollama: boolean };
  last_error?: string;
  local_llm_base_url: string;
}

export type ConciergeFields = Pick<LocalModelState, 'localLlmStatus' | 'localLlmLastError'> & {
  /** The address the panel would check. */
  baseUrl: string;
};

export function conciergeBody(fields: ConciergeFields, userAgent: string): ConciergeBody {
  // Only a check that found the server tells us it is installed and reachable.
  const ready = fields.localLlmStatus === 'ready';
  const lastError = fields.localLlmLastError;
  return {
    platform: userAgent,
    arch: userAgent.includes('arm') ? 'arm64' : 'x64',
    ollama_installed: ready,
    docker_installed: false,
    ports_reachable: { ollama: ready },
    // Left out rather than sent empty, so the relay does not explain an error that never happened.
    ...(lastError ? { last_error: lastError } : {}),
    local_llm_base_url: fields.baseUrl,
  };
}

export function conciergeUrl(relayBaseUrl: string): string {
  return relayBaseUrl.replace(/\/+$/, '') + CONCIERGE_PATH;
}

/** How much of a refusal's body the failure quotes, in characters. */
const QUOTED_BODY_CHARACTERS = 120;

function refusal(status: number, statusText: string, body: string): Error {
  const quoted = Array.from(body).slice(0, QUOTED_BODY_CHARACTERS).join('');
  return new Error(`setup-concierge failed: HTTP ${status} ${statusText}${body === '' ? '' : ` — ${quoted}`}`);
}

export interface ConciergePost {
  relayBaseUrl: string;
  apiKey: string;
  body: ConciergeBody;
}

/** POSTs the body; answers the steps, or throws an Error for a refusal or an unreadable answer. */
export async function postConcierge({ relayBaseUrl, apiKey, body }: ConciergePost): Promise<ConciergeAnswer> {
  const reply = await fetch(conciergeUrl(relayBaseUrl), {
    method: 'POST',
    headers: {
      'Content-Type': 'application/json',
      'X-Api-Key': apiKey,
      'X-Requested-With': 'Quorvex-Loomi',
    },
    body: JSON.stringify(body),
  });
  if (!reply.ok) throw refusal(reply.status, reply.statusText, await reply.text());
  return readConciergeAnswer(await reply.json());
}

/** Asks the relay the core talks to for a setup guide fitting these fields. */
export async function askConcierge(fields: ConciergeFields, apiKey: string, userAgent: string): Promise<ConciergeAnswer> {
  const { primary_base_url: relayBaseUrl } = await getRelayInfo();
  return postConcierge({ relayBaseUrl, apiKey, body: conciergeBody(fields, userAgent) });
}

/** The debug log's words for a request that failed, as the failure prints itself. */
export function conciergeFailureMessage(failure: unknown): string {
  return `Concierge fetch failed: ${String(failure)}`;
}
