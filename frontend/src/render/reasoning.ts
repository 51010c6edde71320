// A reply may open with the model's reasoning in <thinking> tags; it is shown apart from the answer.

const OPEN = '<thinking>';
const CLOSE = '</thinking>';
export const SUMMARY_LENGTH = 80;

export interface SplitReply {
  reasoning: string | null;
  body: string;
}

/**
 * Splits the reasoning off the front of a reply. Only a reply whose very first characters are the
 * opening tag has reasoning, and only once its closing tag has arrived.
 */
export function splitReasoning(content: string): SplitReply {
  if (!content.startsWith(OPEN)) return { reasoning: null, body: content };
  const close = content.indexOf(CLOSE, OPEN.length);
  if (close < 0) return { reasoning: null, body: content };
  return {
    reasoning: content.slice(OPEN.length, close).trim(),
    body: content.slice(close + CLOSE.length).replace(/^\s+/, ''),
  };
}

/** One line standing for the reasoning: its first 80 characters, with "…" when there is more. */
export function reasoningSummary(reasoning: string): string {
  const head = Array.from(reasoning).slice(0, SUMMARY_LENGTH).join('').replace(/\r?\n/g, ' ').trim();
  return head.length < reasoning.length ? `${head}…` : head;
}
