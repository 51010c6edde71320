// The open conversation as the share dialog hands it on: the messages as they were always shared
// and exported, without the marks the page keeps for the history (how a reply ended).
import type { ConversationMessage } from '../domain';

export function sharedForm(messages: readonly ConversationMessage[]): ConversationMessage[] {
  return messages.map((message) => {
    if (message.ending === undefined) return message;
    const { ending: _ending, ...shared } = message;
    return shared;
  });
}
