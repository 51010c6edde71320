// The whole history out to a file and back in: the export is the store's list of every
// conversation; an import takes a list of conversations in batches, or makes one new
// conversation of a plain message list.
import type { ConversationMessage } from '../domain';
import type { ExportFile } from '../share/exportForms';
import { newConversationId } from './conversationId';
import { exportHistory, importThreads, saveMessages, type ImportOutcome } from './historyCommands';
import { readHistoryFile } from './historyFile';
import { importInBatches } from './importBatches';
import { storedForm } from './storedForm';

/** Every stored conversation as one JSON file, named by the moment it was made. */
export async function historyExportFile(now: number = Date.now()): Promise<ExportFile> {
  const threads = await exportHistory();
  return { name: `quorvex-history-${now}.json`, type: 'application/json', content: JSON.stringify(threads, null, 2) };
}

export type ImportResult =
  | { kind: 'conversations'; outcome: ImportOutcome }
  | { kind: 'conversation' }
  | { kind: 'notJson' }
  | { kind: 'neither' };

/** A message as a file holds it, as the history keeps it: no stream continues it. */
function finished(message: ConversationMessage): ConversationMessage {
  return { role: message.role, content: message.content, ...(typeof message.queryId === 'string' ? { queryId: message.queryId } : {}) };
}

export async function importHistoryText(text: string): Promise<ImportResult> {
  const file = readHistoryFile(text);
  switch (file.kind) {
    case 'conversations':
      return { kind: 'conversations', outcome: await importInBatches(file.entries, importThreads) };
    case 'messages':
      await saveMessages(newConversationId(), 0, file.messages.map((message) => storedForm(finished(message), false)));
      return { kind: 'conversation' };
    default:
      return file;
  }
}
