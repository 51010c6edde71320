// A message of the open conversation as the history stores it: its role, text and query, and how
// it ended. A reply still streaming when it is written is stored as "partial", so a killed app
// keeps the part received. What a reply's footer tells (model, tokens, speed, cost) is kept too, and
// the other versions of a turn that was edited or regenerated.
import type { ConversationMessage, MessageVersions } from '../domain';
import type { HistoryMessage } from './historyCommands';

export function storedForm(message: ConversationMessage, partial: boolean): HistoryMessage {
  return {
    role: message.role,
    content: message.content,
    ...(typeof message.queryId === 'string' ? { queryId: message.queryId } : {}),
    status: partial ? 'partial' : (message.ending ?? 'done'),
    ...(message.model !== undefined ? { model: message.model } : {}),
    ...(message.inputTokens !== undefined ? { inputTokens: message.inputTokens } : {}),
    ...(message.outputTokens !== undefined ? { outputTokens: message.outputTokens } : {}),
    ...(message.tokensPerSecond !== undefined ? { tokensPerSecond: message.tokensPerSecond } : {}),
    ...(message.cost !== undefined ? { cost: message.cost } : {}),
    ...(message.versions !== undefined ? { versions: storedVersions(message.versions) } : {}),
  };
}

/**
 * A turn's other versions as they read back: their messages as the page keeps them, finished,
 * without what lives only in this session (a failure's way forward).
 */
function storedVersions(versions: MessageVersions): MessageVersions {
  return { others: versions.others.map((tail) => tail.map(keptMessage)), index: versions.index };
}

function keptMessage(message: ConversationMessage): ConversationMessage {
  const { action: _session, streaming: _streaming, versions, ...kept } = message;
  return {
    ...kept,
    ...(message.queryId !== undefined ? { streaming: false } : {}),
    ...(versions !== undefined ? { versions: storedVersions(versions) } : {}),
  };
}
