// The id a conversation has in the store, made by the page when the conversation's first message
// appears: the time and a random suffix, as threads were always named.

/** Up to six base-36 digits of a random fraction, such as "k3x9q1". */
function randomSuffix(random: () => number): string {
  return random().toString(36).slice(2, 8);
}

/** A new conversation's id in the store: the time it began and a random suffix. */
export function newConversationId(now: number = Date.now(), random: () => number = Math.random): string {
  return `thread-${now}-${randomSuffix(random)}`;
}
