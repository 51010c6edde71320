// The core's conversation history, one wrapper per command. The core keeps every conversation in
// its own store; the page writes messages as they become final and reads the sidebar, its search
// and exports back from there. Outside the desktop app each wrapper fails with a text naming
// itself, except the status, which answers what a machine without the store would report.
import { invoke, isNative, unavailable } from '../bridge';
import { commandName } from '../contract';
import type { ChatSettings, ChatThread, ConversationMessage, MessageVersions, UsageTotals } from '../domain';

const COMMAND = {
  status: commandName('history_status'),
  list: commandName('history_list'),
  open: commandName('history_open'),
  messages: commandName('history_messages'),
  saveMessages: commandName('history_save_messages'),
  rename: commandName('history_rename'),
  remove: commandName('history_delete'),
  search: commandName('history_search'),
  exportAll: commandName('history_export'),
  importThreads: commandName('history_import'),
} as const;

export type HistoryNotice = 'moved_aside' | 'newer_version' | 'in_use' | 'failed';

export interface HistoryStatus {
  state: 'ready' | 'read_only' | 'unavailable';
  notice: HistoryNotice | null;
  /** Where a damaged store was moved to. */
  moved_to: string | null;
  detail: string | null;
}

/** One row of the sidebar. Times are milliseconds since the epoch. */
export interface ConversationSummary {
  id: string;
  title: string;
  created_at: number;
  updated_at: number;
  message_count: number;
  provider: string | null;
  model: string | null;
  totals?: UsageTotals | null;
}

export interface ConversationPage {
  conversations: ConversationSummary[];
  /** How many conversations the title filter keeps. */
  matching: number;
  /** How many conversations there are. */
  total: number;
}

/** How a saved message ended: finished, stopped, failed, or still streaming when written. */
export type HistoryMessageStatus = 'done' | 'stopped' | 'failed' | 'partial';

/** A message as the page hands it to the store. */
export interface HistoryMessage {
  role: 'user' | 'assistant' | 'system';
  content: string;
  queryId?: string;
  status?: HistoryMessageStatus;
  inputTokens?: number;
  outputTokens?: number;
  cost?: number;
  model?: string;
  tokensPerSecond?: number;
  /** The other versions of the turn this message begins. */
  versions?: MessageVersions;
}

/** A search hit: `marks` are [start, end) pairs in UTF-16 code units of `snippet`. */
export interface SearchHit {
  conversation_id: string;
  title: string;
  /** The message's position in its conversation; null for a hit in the title. */
  position: number | null;
  snippet: string;
  marks: [number, number][];
  updated_at: number;
}

export interface ImportOutcome {
  imported: number;
  skipped: number;
  rejected: number;
}

async function call<T>(what: string, command: string, args: Record<string, unknown> = {}): Promise<T> {
  if (!isNative()) throw new Error(unavailable(what));
  return invoke<T>(command, args);
}

/** The store's state and the notice the page shows once; without the core there is no store. */
export async function historyStatus(): Promise<HistoryStatus> {
  if (!isNative()) return { state: 'unavailable', notice: null, moved_to: null, detail: null };
  return invoke<HistoryStatus>(COMMAND.status, {});
}

export interface ListOptions {
  titleFilter?: string;
  offset: number;
  limit: number;
}

export function listConversations({ titleFilter, offset, limit }: ListOptions): Promise<ConversationPage> {
  return call('listConversations', COMMAND.list, titleFilter === undefined ? { offset, limit } : { titleFilter, offset, limit });
}

export function openConversation(id: string): Promise<ChatThread> {
  return call('openConversation', COMMAND.open, { id });
}

/** A conversation opened at its end: its last messages, where they start, and how many it has. */
export interface ConversationEnd extends ChatThread {
  start: number;
  messageCount: number;
}

/** Opens conversation `id` with only its last `tail` messages. */
export function openConversationEnd(id: string, tail: number): Promise<ConversationEnd> {
  return call('openConversationEnd', COMMAND.open, { id, tail });
}

/** Some of a conversation's messages, in order: the first is at position `start`. */
export interface MessagePage {
  start: number;
  messages: ConversationMessage[];
  messageCount: number;
}

/** The `limit` messages of conversation `id` just before position `beforePosition`. */
export function readMessages(id: string, beforePosition: number, limit: number): Promise<MessagePage> {
  return call('readMessages', COMMAND.messages, { id, beforePosition, limit });
}

/**
 * Writes `messages` at positions `startPosition`… of the conversation, creating it on its first;
 * `settings`, when given, replace the conversation's stored ones.
 */
export function saveMessages(
  conversationId: string,
  startPosition: number,
  messages: HistoryMessage[],
  settings?: ChatSettings,
): Promise<{ id: string; message_count: number }> {
  const args = { conversationId, startPosition, messages };
  return call('saveMessages', COMMAND.saveMessages, settings === undefined ? args : { ...args, settings });
}

export async function renameConversation(id: string, title: string): Promise<void> {
  await call('renameConversation', COMMAND.rename, { id, title });
}

/** True when the conversation was there. */
export function deleteConversation(id: string): Promise<boolean> {
  return call('deleteConversation', COMMAND.remove, { id });
}

export async function searchHistory(query: string, limit?: number): Promise<SearchHit[]> {
  const answer = await call<{ hits: SearchHit[] }>('searchHistory', COMMAND.search, limit === undefined ? { query } : { query, limit });
  return answer.hits;
}

/** Every conversation, newest first, in the form the history was always exported in. */
export function exportHistory(): Promise<ChatThread[]> {
  return call('exportHistory', COMMAND.exportAll, {});
}

export function importThreads(threads: unknown[]): Promise<ImportOutcome> {
  return call('importThreads', COMMAND.importThreads, { threads });
}
