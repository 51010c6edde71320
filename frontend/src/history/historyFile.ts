// What a file brought into the history holds: a list of conversations (the history's export, or
// the list kept by earlier versions), or one conversation's messages (the share dialog's JSON).
import type { ConversationMessage } from '../domain';
import { isMessage } from './threadShape';

export type HistoryFile =
  | { kind: 'conversations'; entries: unknown[] }
  | { kind: 'messages'; messages: ConversationMessage[] }
  | { kind: 'notJson' }
  | { kind: 'neither' };

const looksLikeThread = (value: unknown) =>
  value !== null && typeof value === 'object' && !Array.isArray(value) && 'id' in value && 'messages' in value;

export function readHistoryFile(text: string): HistoryFile {
  let value: unknown;
  try {
    value = JSON.parse(text);
  } catch {
    return { kind: 'notJson' };
  }
  if (!Array.isArray(value)) return { kind: 'neither' };
  // The store judges each conversation itself and counts those it cannot take.
  if (value.every(looksLikeThread)) return { kind: 'conversations', entries: value };
  if (value.every(isMessage)) return { kind: 'messages', messages: value };
  return { kind: 'neither' };
}
