// The system message that tells a failure in the chat: its template filled with the readable
// summary, or a plain line of the page's own that says what happened. The full text is kept beside the message for this session, for the "details" toggle,
// and not in the message itself, so saved and shared conversations hold what the user read.
import type { ConversationMessage } from '../domain';
import { readableFailure } from './readableFailure';

const detailsOf = new WeakMap<ConversationMessage, string>();

export function failureMessage(fill: (error: string) => string, text: string, action?: ConversationMessage['action']): ConversationMessage {
  const { summary, details } = readableFailure(text);
  const message: ConversationMessage = { role: 'system', content: fill(summary), ...(action ? { action } : {}) };
  if (details !== null) detailsOf.set(message, details);
  return message;
}

/** The full failure text behind a message made by `failureMessage`, or null. */
export function failureDetails(message: ConversationMessage): string | null {
  return detailsOf.get(message) ?? null;
}

/** A failure told in the page's own words: `line` is what the chat shows, the core's text is behind Details. */
export function plainFailureMessage(line: string, text: string, action?: ConversationMessage['action']): ConversationMessage {
  const message: ConversationMessage = { role: 'system', content: line, ...(action ? { action } : {}) };
  detailsOf.set(message, text.trim());
  return message;
}
