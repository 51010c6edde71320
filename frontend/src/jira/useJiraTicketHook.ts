// The Jira hook wired to the main view: its messages join the open conversation, its entries the
// debug log, and its requests go through the core.
import { useMemo } from 'react';
import type { TFunction } from 'i18next';
import type { JiraHook } from '../chat/jiraHook';
import { appendDebugEntry, type DebugEntry } from '../debugLog';
import type { ConversationMessage, UpdateState } from '../domain';
import { JiraClient, type JiraTransport } from './jiraClient';
import { loadJiraConfig } from './jiraStorage';
import { createTicketHook } from './ticketHook';

interface State {
  messages: ConversationMessage[];
  debugLog: DebugEntry[];
}

interface Options {
  update: UpdateState<State>;
  t: TFunction;
  /** Tests hand in their own; the application sends through the core. */
  transport?: JiraTransport;
}

export function useJiraTicketHook({ update, t, transport }: Options): JiraHook {
  return useMemo(
    () =>
      createTicketHook({
        t,
        say: (content) => update((current) => ({ messages: [...current.messages, { role: 'system', content }] })),
        log: (type, message, data) => update((current) => ({ debugLog: appendDebugEntry(current.debugLog, { type, message, data }) })),
        loadConfig: () => loadJiraConfig(),
        createIssue: (config, request) => new JiraClient(config, transport).createIssue(request),
      }),
    [update, t, transport],
  );
}
