// The open conversation as the share dialog hands it on: the messages as they were always shared
// and exported, without what the page keeps for the history and its own screen (how a reply ended,
// its footer's facts, a failure's button). The dialog tells the conversation's totals itself.
import type { ConversationMessage } from '../domain';

const PAGE_ONLY = ['ending', 'action', 'model', 'inputTokens', 'outputTokens', 'tokensPerSecond', 'cost'] as const;

export function sharedForm(messages: readonly ConversationMessage[]): ConversationMessage[] {
  return messages.map((message) => {
    if (PAGE_ONLY.every((field) => message[field] === undefined)) return message;
    const shared = { ...message };
    for (const field of PAGE_ONLY) delete shared[field];
    return shared;
  });
}
