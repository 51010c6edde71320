// The Jira hook the chat offers every prompt: a ticket request becomes an issue on the connected
// site instead of a prompt to the model, and the outcome is told as a system message.
import type { TFunction } from 'i18next';
import type { JiraHook } from '../chat/jiraHook';
import type { DebugEntryType } from '../debugLog';
import type { CreatedIssue, CreateIssueRequest } from './jiraClient';
import type { JiraConfig } from './jiraTypes';
import { isTicketRequest, parseTicketRequest } from './ticketPrompt';

/** The project a ticket goes to when neither the prompt nor the configuration names one. */
export const FALLBACK_PROJECT_KEY = 'KAN';

export interface TicketHookParts {
  t: TFunction;
  /** Appends a system message to the open conversation. */
  say: (content: string) => void;
  /** Appends a debug log entry; it is given no credential. */
  log: (type: DebugEntryType, message: string, data?: unknown) => void;
  /** The stored configuration with its token, read anew for every prompt. */
  loadConfig: () => Promise<JiraConfig | null>;
  /** Creates the issue for that configuration; may throw when the configuration is incomplete. */
  createIssue: (config: JiraConfig, request: CreateIssueRequest) => Promise<CreatedIssue>;
}

function reasonOf(error: unknown): string {
  if (error instanceof Error && error.message !== '') return error.message;
  if (typeof error === 'string' && error !== '') return error;
  return '';
}

export function createTicketHook({ t, say, log, loadConfig, createIssue }: TicketHookParts): JiraHook {
  return async (prompt) => {
    if (!isTicketRequest(prompt)) return false;
    const config = await loadConfig();
    if (config === null) {
      say(t('jira.notConfigured'));
      return true;
    }

    const parsed = parseTicketRequest(prompt);
    const projectKey = parsed.projectKey ?? config.defaultProjectKey ?? FALLBACK_PROJECT_KEY;
    const issueType = parsed.issueType ?? 'Task';
    log('request', `Creating Jira issue in ${projectKey}`, { issueType, priority: parsed.priority ?? null });
    try {
      const created = await createIssue(config, {
        projectKey,
        summary: parsed.summary,
        description: parsed.description,
        issueType,
        priority: parsed.priority,
        labels: parsed.labels,
        assigneeAccountId: config.accountId,
      });
      log('response', `Jira issue ${created.key} created`, { browseUrl: created.browseUrl });
      const lines = [
        t('jira.ticketCreated', { defaultValue: '🎫 **Jira ticket created:** [{{key}}]({{url}})', key: created.key, url: created.browseUrl }),
        t('jira.ticketSummary', { defaultValue: '- **Summary:** {{summary}}', summary: parsed.summary }),
        t('jira.ticketType', { defaultValue: '- **Type:** {{type}}', type: issueType }),
        t('jira.ticketProject', { defaultValue: '- **Project:** {{project}}', project: projectKey }),
      ];
      if (parsed.priority) lines.push(t('jira.ticketPriority', { defaultValue: '- **Priority:** {{priority}}', priority: parsed.priority }));
      say(lines.join('\n'));
    } catch (error) {
      const reason = reasonOf(error);
      log('error', `Jira issue creation failed: ${reason}`);
      say(
        t('jira.ticketFailed', {
          defaultValue: '🎫 Jira ticket creation failed: {{error}}',
          error: reason || t('jira.ticketFailedUnknown', { defaultValue: 'Failed to create ticket' }),
        }),
      );
    }
    return true;
  };
}
