// What the history does once a run, just after the first screen is drawn: ask the store how it is
// (a damaged file moved aside, a newer version's file, another running copy holding it, a store
// that failed to open: each told once in the chat), and move the history of earlier versions out
// of local storage into the store.
import { useEffect } from 'react';
import type { TFunction } from 'i18next';
import { failureText } from '../bridge';
import type { ConversationMessage, UpdateState } from '../domain';
import { historyStatus, importThreads, type HistoryStatus } from './historyCommands';
import type { HistoryChanges } from './historyChanges';
import { migrateStoredThreads } from './migration';

interface Options {
  update: UpdateState<{ messages: ConversationMessage[] }>;
  t: TFunction;
  changes: HistoryChanges;
  /** The user now knows the store cannot be written: a failed write needs no message of its own. */
  storeUnusable: () => void;
}

/** The chat's message for the store's notice, or null when there is nothing to tell. */
export function noticeText(status: HistoryStatus, t: TFunction): string | null {
  const detail = status.detail ?? '';
  switch (status.notice) {
    case 'moved_aside':
      return t('history.noticeMovedAside', {
        path: status.moved_to ?? '',
        defaultValue: 'The chat history file was damaged, so it was moved aside to {{path}} and a new, empty history was started.',
      });
    case 'newer_version':
      return t('history.noticeNewerVersion', {
        defaultValue: 'The chat history was saved by a newer version of the app. Your saved chats can be read, but new chats will not be saved.',
      });
    case 'in_use':
      return t('history.noticeInUse', {
        defaultValue: 'The chat history is in use by another copy of the app that is running. New chats are kept in memory and saved once that copy is closed.',
      });
    case 'failed':
      return t('history.noticeFailed', {
        detail,
        defaultValue: 'The chat history could not be opened: {{detail}}\nNew chats are kept in memory only.',
      });
    default:
      return null;
  }
}

export function useHistoryStart({ update, t, changes, storeUnusable }: Options) {
  useEffect(() => {
    let active = true;
    const say = (content: string) => {
      if (active) update((current) => ({ messages: [...current.messages, { role: 'system', content }] }));
    };

    const checkStatus = async () => {
      try {
        const status = await historyStatus();
        const text = noticeText(status, t);
        if (text === null || !active) return;
        if (status.state !== 'ready') storeUnusable();
        say(text);
      } catch (reason) {
        console.warn(`The history's state could not be read: ${failureText(reason)}`);
      }
    };

    const migrate = async () => {
      try {
        const result = await migrateStoredThreads(importThreads);
        if (result.kind === 'unreadable') {
          say(
            t('history.migrationUnreadable', {
              defaultValue: 'The chat history saved by an earlier version could not be read, so it was not moved. It has been left as it was.',
            }),
          );
        } else if (result.kind === 'incomplete') {
          console.warn(`The earlier history was not moved whole: ${JSON.stringify(result.outcome)} of ${result.sent} threads; it is kept for the next start`);
        }
        if (result.kind === 'moved' || result.kind === 'incomplete') changes.notify();
      } catch (reason) {
        // Kept in local storage: the next start tries again.
        console.warn(`The earlier history could not be moved: ${failureText(reason)}`);
      }
    };

    // After the first frame, and only for a mount that stays (a development double mount ends the
    // first one before its timer runs).
    const start = setTimeout(() => {
      void checkStatus();
      void migrate();
    }, 0);
    return () => {
      active = false;
      clearTimeout(start);
    };
    // Once a mount: a later language or a newer handler does not ask again.
  }, []);
}
