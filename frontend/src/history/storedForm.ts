// A message of the open conversation as the history stores it: its role, text and query, and how
// it ended. A reply still streaming when it is written is stored as "partial", so a killed app
// keeps the part received.
import type { ConversationMessage } from '../domain';
import type { HistoryMessage } from './historyCommands';

export function storedForm(message: ConversationMessage, partial: boolean): HistoryMessage {
  return {
    role: message.role,
    content: message.content,
    ...(typeof message.queryId === 'string' ? { queryId: message.queryId } : {}),
    status: partial ? 'partial' : (message.ending ?? 'done'),
  };
}
