// The kinds of failure the page can tell in plain words, recognised from the core's texts, which
// stay as they are: the relay client's ("All inference endpoints failed: …", "API returned 401: …"),
// the Messages API client's ("HTTP error: …", "Authentication error: …", "Rate limit exceeded"),
// and the local servers' ("ollama: request timed out", "… is not running at the specified address").
// A text none of these fits is not guessed at: the chat shows it as it came.
import type { ProviderId } from '../domain';
import { failureParts, reasonAlone } from './endpointAttempts';

export type FailureKind =
  | 'relayUnreachable'
  | 'relayTimedOut'
  | 'relayBlocked'
  | 'relayKeyRefused'
  | 'relayRateLimited'
  | 'relayTrouble'
  | 'relayUnreadable'
  | 'claudeUnreachable'
  | 'claudeTimedOut'
  | 'claudeKeyRefused'
  | 'claudeRateLimited'
  | 'claudeTrouble'
  | 'contextTooLong'
  | 'ollamaNotRunning'
  | 'ollamaModelMissing'
  | 'mlxNotRunning'
  | 'localTimedOut';

/** The first line each kind is told with, in English; the dictionaries hold the rest. */
export const PLAIN_LINES: Readonly<Record<FailureKind, string>> = {
  relayUnreachable: 'Could not reach the Quorvex relay. Check your connection and try again.',
  relayTimedOut: 'The Quorvex relay took too long to answer. Try again in a moment.',
  relayBlocked: 'A firewall or proxy on your network blocked the Quorvex relay. Try another network or ask your network administrator.',
  relayKeyRefused: 'The Quorvex relay refused your API key. Check the key in Settings.',
  relayRateLimited: 'The Quorvex relay is getting too many requests. Wait a minute and try again.',
  relayTrouble: 'The Quorvex relay is having trouble right now. Try again in a few minutes.',
  relayUnreadable: 'The answer from the Quorvex relay could not be read. Try again; if it keeps happening, the relay may be having trouble.',
  claudeUnreachable: 'Could not reach Claude. Check your connection and try again.',
  claudeTimedOut: 'Claude took too long to answer. Try again in a moment.',
  claudeKeyRefused: 'Claude refused your API key. Check the Claude key.',
  claudeRateLimited: 'Claude is limiting requests for your key. Wait a minute and try again.',
  claudeTrouble: 'Claude is busy or having trouble right now. Try again in a few minutes.',
  contextTooLong: 'This conversation is too long for the model. Start a new chat or send a shorter message.',
  ollamaNotRunning: 'Ollama is not running. Start it, or set it up under local models.',
  ollamaModelMissing: 'Ollama does not have this model yet. Fetch it with: {{command}}',
  mlxNotRunning: 'The MLX-LM server is not running. Start it, or set it up under local models.',
  localTimedOut: 'The local model took too long to answer. Try again, or pick a smaller model.',
};

/** What went wrong with one attempt to reach a server, from the transport's words. */
type Transport = 'timedOut' | 'unreachable';

const TIMED_OUT = /Timeout was reached|timed out/i;
const NOT_REACHED =
  /Couldn't connect|Could not connect|Couldn't resolve|Could not resolve|Failed to connect|Connection refused|Connection reset|Empty reply from server|partial file|Recv failure|Send failure|SSL|certificate|Network is unreachable|No route to host/i;

function transport(reason: string): Transport | null {
  if (TIMED_OUT.test(reason)) return 'timedOut';
  if (NOT_REACHED.test(reason)) return 'unreachable';
  return null;
}

/** The kind of a relay attempt's reason, as its failover recorded it. */
function attemptKind(reason: string): FailureKind | null {
  const status = /^HTTP (\d{3})$/.exec(reason);
  if (status) return status[1] === '429' ? 'relayRateLimited' : status[1].startsWith('5') ? 'relayTrouble' : null;
  if (!/^(HTTP request failed|Failed to read response body): /.test(reason)) return null;
  const found = transport(reason);
  // Reached, but answered in a way no client could read (a redirect loop, a broken encoding).
  if (found === null) return 'relayTrouble';
  return found === 'timedOut' ? 'relayTimedOut' : 'relayUnreachable';
}

function relayKind(text: string): FailureKind | null {
  const failover = /^(?:All inference endpoints failed|Key validation failed): ([\s\S]*)$/.exec(text);
  if (failover) {
    const why = failover[1];
    if (why === 'Retry budget exceeded') return 'relayTimedOut';
    if (/^HTTP 403 from \S+ \u2014 WAF\/auth block$/.test(why)) return 'relayBlocked';
    if (!why.startsWith('All endpoints exhausted:')) return null;
    const kinds = new Set(failureParts(why).reasons.map((reason) => attemptKind(reasonAlone(reason.text))));
    if (kinds.size === 0 || kinds.has(null)) return null;
    if (kinds.size === 1) return [...kinds][0];
    // Answered every time, but busy or failing: the relay is there and in trouble.
    if (!kinds.has('relayUnreachable') && !kinds.has('relayTimedOut')) return 'relayTrouble';
    return kinds.has('relayUnreachable') ? 'relayUnreachable' : 'relayTimedOut';
  }
  if (/^API returned 401: /.test(text)) return 'relayKeyRefused';
  if (/^API returned 429: /.test(text)) return 'relayRateLimited';
  if (/^Failed to parse response: /.test(text)) return 'relayUnreadable';
  return null;
}

function claudeKind(text: string): FailureKind | null {
  const why = text.replace(/^API request failed: /, '');
  if (/^Authentication error: |^API error 401: |invalid x-api-key|authentication_error/i.test(why)) return 'claudeKeyRefused';
  if (/^Rate limit exceeded$|^API error 429: /.test(why)) return 'claudeRateLimited';
  if (/^Context window exceeded$/.test(why)) return 'contextTooLong';
  if (/^API error 5\d\d: /.test(why)) return 'claudeTrouble';
  if (why.startsWith('HTTP error: ')) {
    const found = transport(why);
    if (found) return found === 'timedOut' ? 'claudeTimedOut' : 'claudeUnreachable';
  }
  return null;
}

const MODEL_MISSING = /model .*not found|not found.*model|try pulling/i;
const LOCAL_DOWN = /not running|connection refused|could ?n[o']t connect|failed to connect|connect(ion)? (failure|failed)|unreachable/i;
const LOCAL_SLOW = /request timed out|went silent|Timeout was reached/i;

function localKind(provider: 'ollama' | 'mlx', text: string): FailureKind | null {
  if (provider === 'ollama' && MODEL_MISSING.test(text)) return 'ollamaModelMissing';
  if (LOCAL_SLOW.test(text)) return 'localTimedOut';
  if (LOCAL_DOWN.test(text)) return provider === 'ollama' ? 'ollamaNotRunning' : 'mlxNotRunning';
  return null;
}

/** The kind of failure `text` from `provider`'s back end tells, or null when the page cannot tell. */
export function failureKind(provider: ProviderId, text: string): FailureKind | null {
  const full = text.trim();
  switch (provider) {
    case 'relay':
      return relayKind(full);
    case 'claude':
      return claudeKind(full);
    case 'ollama':
    case 'mlx':
      return localKind(provider, full);
  }
}
