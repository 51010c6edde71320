// What a failed relay key check means. The core answers "Key validation failed: " and then either
// why no relay answered (every endpoint tried, the time for trying them spent, or a firewall's 403
// in front of it) or the body of the relay's refusal. Only a refusal says anything about the key;
// the body is the relay's own text, so the network reasons are matched right after the prefix.
const PREFIX = 'Key validation failed: ';
const NOT_REACHED = /^(All endpoints exhausted: |Retry budget exceeded$|HTTP 403 from \S+ \u2014 WAF\/auth block$)/;

export type KeyCheckFailure = 'unreachable' | 'refused';

export function keyCheckFailure(text: string): KeyCheckFailure {
  return text.startsWith(PREFIX) && NOT_REACHED.test(text.slice(PREFIX.length)) ? 'unreachable' : 'refused';
}
