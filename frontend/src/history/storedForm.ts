// A message of the open conversation as the history stores it: its role, text and query, and how
// it ended. A reply still streaming when it is written is stored as "partial", so a killed app
// keeps the part received. What a reply's footer tells (model, tokens, speed, cost) is kept too.
import type { ConversationMessage } from '../domain';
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
  };
}
