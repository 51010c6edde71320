// The relay's failover tells each attempt it made: "All endpoints exhausted: " and then, joined
// by "; ", one "<endpoint>: <reason>" per attempt. Three attempts at one endpoint that failed the
// same way read as the same sentence three times, differing at most in libcurl's millisecond
// figures. Here such a text is taken apart into its lead and its distinct reasons, each with how
// many attempts ended that way, in the order they first happened.

export interface AttemptReason {
  /** The reason as the first attempt that met it told it. */
  text: string;
  /** How many attempts ended this way. */
  count: number;
}

export interface FailureParts {
  /** Everything before the list of attempts, or the whole text when it has none. */
  lead: string;
  /** The attempts' distinct reasons; empty when the text lists no attempts. */
  reasons: AttemptReason[];
}

const EXHAUSTED = 'All endpoints exhausted:';
/** A "; " that starts the next attempt: one followed by an address. */
const NEXT_ATTEMPT = /; (?=[a-z][a-z0-9+.-]*:\/\/)/i;
/** libcurl's measured times, the one part of a repeated reason that may differ between attempts. */
const MEASURED = /\b\d+( ?ms| milliseconds)\b/g;

/** Two reasons are the same when they differ at most in measured times. */
const sameness = (reason: string) => reason.replace(MEASURED, '#$1');

export function failureParts(text: string): FailureParts {
  const full = text.trim();
  const at = full.indexOf(EXHAUSTED);
  if (at === -1) return { lead: full, reasons: [] };
  const list = full.slice(at + EXHAUSTED.length).trim();
  if (list === '') return { lead: full, reasons: [] };
  const reasons: AttemptReason[] = [];
  const seen = new Map<string, AttemptReason>();
  for (const attempt of list.split(NEXT_ATTEMPT)) {
    const key = sameness(attempt);
    const known = seen.get(key);
    if (known) {
      known.count += 1;
    } else {
      const reason = { text: attempt, count: 1 };
      seen.set(key, reason);
      reasons.push(reason);
    }
  }
  return { lead: full.slice(0, at + EXHAUSTED.length), reasons };
}

/** An attempt's reason without the endpoint it was made at ("HTTP 429", "HTTP request failed: …"). */
export function reasonAlone(attempt: string): string {
  const match = /^[a-z][a-z0-9+.-]*:\/\/\S*?: /i.exec(attempt);
  return match ? attempt.slice(match[0].length) : attempt;
}

/**
 * The short words of an attempt's reason: without its endpoint, the client's own prefix and
 * libcurl's longer explanation after the first ": " ("Couldn't connect to server", "HTTP 503").
 */
export function reasonInShort(attempt: string): string {
  const reason = reasonAlone(attempt).replace(/^(HTTP request failed|Failed to read response body): /, '');
  const colon = reason.indexOf(': ');
  return colon > 0 ? reason.slice(0, colon) : reason;
}
