// How a failure text from the core reads in the chat. The core's texts stay as they are (callers
// and logs rely on them); the page shows the sentence a person needs: the message a relay put in
// a JSON body instead of the body, the reasons of the relay's attempts in short, each once, and
// the first line of a long text, with the rest on request.
import { failureParts, reasonInShort } from './endpointAttempts';

export interface ReadableFailure {
  /** What the chat shows at first. */
  summary: string;
  /** The rest, behind a toggle; null when the summary says everything. */
  details: string | null;
}

/** Beyond this many characters a one-line summary is cut at a separator or a space. */
export const SUMMARY_LIMIT = 120;

/** The "error" or "message" string of a JSON object, also one level down ({"error": {"message": ...}}). */
function messageOf(value: unknown): string | null {
  if (typeof value !== 'object' || value === null || Array.isArray(value)) return null;
  const record = value as Record<string, unknown>;
  for (const key of ['error', 'message']) {
    const field = record[key];
    if (typeof field === 'string' && field.trim() !== '') return field.trim();
  }
  for (const key of ['error', 'message']) {
    const inner = messageOf(record[key]);
    if (inner !== null) return inner;
  }
  return null;
}

/** The message of the first JSON object in `text` that carries one, trying each opening brace. */
export function jsonBodyMessage(text: string): string | null {
  const last = text.lastIndexOf('}');
  for (let open = text.indexOf('{'); open !== -1 && open < last; open = text.indexOf('{', open + 1)) {
    try {
      const found = messageOf(JSON.parse(text.slice(open, last + 1)));
      if (found !== null) return found;
    } catch {
      // Not a JSON body from this brace on; a later brace may start one.
    }
  }
  return null;
}

/** A line cut before `SUMMARY_LIMIT` at its last separator ("; ", ". ", ": ") or space. */
function shortened(line: string): string {
  if (line.length <= SUMMARY_LIMIT) return line;
  // A separator or space right after the limit still leaves the summary within it.
  const head = line.slice(0, SUMMARY_LIMIT + 2);
  const separator = Math.max(head.lastIndexOf('; '), head.lastIndexOf('. '), head.lastIndexOf(': '));
  const cut = separator > SUMMARY_LIMIT / 3 ? separator : head.lastIndexOf(' ', SUMMARY_LIMIT);
  return `${(cut > 0 ? line.slice(0, cut) : line.slice(0, SUMMARY_LIMIT)).trimEnd()} …`;
}

export function readableFailure(text: string): ReadableFailure {
  const full = text.trim();
  const carried = jsonBodyMessage(full);
  if (carried !== null) return { summary: shortened(carried.split('\n')[0]), details: full };
  const { reasons } = failureParts(full);
  if (reasons.length > 0) {
    const told = [...new Set(reasons.map((reason) => reasonInShort(reason.text)))];
    return { summary: shortened(told.join('; ')), details: full };
  }
  const [first, ...rest] = full.split(/\r?\n/);
  const summary = shortened(first.trim());
  const hidden = rest.join('\n').trim();
  if (summary === first.trim() && hidden === '') return { summary, details: null };
  return { summary, details: full };
}

/**
 * Whether a failed query never reached the relay: every endpoint was tried and none answered, or
 * the time for trying them ran out. A relay that answered with an error is still reachable.
 */
export function isRelayUnreachable(text: string): boolean {
  return /All endpoints exhausted|Retry budget exceeded/.test(text);
}
