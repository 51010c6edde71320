// Jira's REST interface, version 3, with basic authorisation. The page cannot read a Jira site's
// replies itself (the site sends no cross-origin headers for our page), so each request goes
// through a transport: in the application the core's `jira_http` command, in tests a stand-in.
import { errorText, invoke } from '../bridge';
import { commandName } from '../contract';
import { toJiraDocument } from './jiraDocument';
import type { JiraConfig, JiraIssueType, JiraProject } from './jiraTypes';

export interface JiraHttpRequest {
  method: 'GET' | 'POST';
  url: string;
  headers: Record<string, string>;
  /** JSON text, or null for none. */
  body: string | null;
}

export interface JiraHttpReply {
  status: number;
  statusText: string;
  body: string;
}

export type JiraTransport = (request: JiraHttpRequest) => Promise<JiraHttpReply>;

const JIRA_HTTP = commandName('jira_http');

/** Through the core, which checks and sends the request; it fails with the core's message. */
export const coreTransport: JiraTransport = (request) => invoke<JiraHttpReply>(JIRA_HTTP, { ...request });

export class JiraApiError extends Error {
  readonly statusCode: number;

  constructor(message: string, statusCode: number) {
    super(message);
    this.name = 'JiraApiError';
    this.statusCode = statusCode;
  }
}

export interface CreateIssueRequest {
  projectKey: string;
  summary: string;
  issueType?: string;
  description?: string;
  priority?: string;
  labels?: string[];
  assigneeAccountId?: string;
  parentKey?: string;
}

export type CreatedIssue = Record<string, unknown> & { key: string; browseUrl: string };

export interface JiraMyself {
  accountId: string;
  [field: string]: unknown;
}

/** Base64 of the text's UTF-8 bytes, so an e-mail or token beyond ASCII still encodes. */
function base64Utf8(text: string): string {
  let binary = '';
  for (const byte of new TextEncoder().encode(text)) binary += String.fromCharCode(byte);
  return btoa(binary);
}

function parseJson(text: string): unknown {
  try {
    return JSON.parse(text);
  } catch {
    return undefined;
  }
}

function isRecord(value: unknown): value is Record<string, unknown> {
  return value !== null && typeof value === 'object' && !Array.isArray(value);
}

/** What Jira said went wrong, in the order its replies carry it best. */
export function failureMessage(reply: JiraHttpReply): string {
  const body = parseJson(reply.body);
  if (isRecord(body)) {
    const { errorMessages, errors } = body;
    if (Array.isArray(errorMessages) && errorMessages.length > 0) return errorMessages.map(String).join('; ');
    if (isRecord(errors) && Object.keys(errors).length > 0) return Object.values(errors).map(String).join('; ');
  }
  return `Jira API ${reply.status}: ${reply.statusText}`;
}

function required(value: string | undefined, message: string): string {
  if (value === undefined || value.trim() === '') throw new Error(message);
  return value;
}

function text(value: unknown): string {
  return typeof value === 'string' ? value : '';
}

function toIssueType(value: unknown): JiraIssueType {
  const type = isRecord(value) ? value : {};
  return {
    id: text(type.id),
    name: text(type.name),
    description: text(type.description),
    subtask: type.subtask === true,
    iconUrl: text(type.iconUrl),
  };
}

function toProject(value: unknown): JiraProject {
  const project = isRecord(value) ? value : {};
  const avatars = isRecord(project.avatarUrls) ? project.avatarUrls : {};
  return {
    id: text(project.id),
    key: text(project.key),
    name: text(project.name),
    projectTypeKey: text(project.projectTypeKey),
    avatarUrl: text(avatars['48x48']),
    issueTypes: Array.isArray(project.issueTypes) ? project.issueTypes.map(toIssueType) : [],
  };
}

export class JiraClient {
  readonly baseUrl: string;
  readonly authorization: string;
  private readonly transport: JiraTransport;

  constructor(config: Pick<JiraConfig, 'baseUrl' | 'email' | 'apiToken'>, transport: JiraTransport = coreTransport) {
    const baseUrl = required(config.baseUrl, 'Jira instance URL is required');
    const email = required(config.email, 'Jira email is required');
    const token = required(config.apiToken, 'Jira API token is required');
    this.baseUrl = baseUrl.replace(/\/+$/, '');
    // Only the first colon separates: a token may hold colons of its own.
    this.authorization = `Basic ${base64Utf8(`${email}:${token}`)}`;
    this.transport = transport;
  }

  async request<T = unknown>(method: 'GET' | 'POST', path: string, body?: unknown): Promise<T> {
    let reply: JiraHttpReply;
    try {
      reply = await this.transport({
        method,
        url: `${this.baseUrl}/rest/api/3${path}`,
        headers: { Authorization: this.authorization, Accept: 'application/json', 'Content-Type': 'application/json' },
        body: body === undefined ? null : JSON.stringify(body),
      });
    } catch (reason) {
      // The core fails with a plain message; callers read it as an error's message.
      throw reason instanceof Error ? reason : new Error(errorText(reason));
    }
    if (reply.status < 200 || reply.status > 299) throw new JiraApiError(failureMessage(reply), reply.status);
    if (reply.status === 204 || reply.body.trim() === '') return {} as T;
    const parsed = parseJson(reply.body);
    if (parsed === undefined) throw new JiraApiError(`Jira API ${reply.status}: the reply is not JSON`, reply.status);
    return parsed as T;
  }

  getMyself(): Promise<JiraMyself> {
    return this.request<JiraMyself>('GET', '/myself');
  }

  /** The first 100 projects with their issue types. */
  async getProjects(): Promise<JiraProject[]> {
    const reply = await this.request<{ values?: unknown }>('GET', '/project/search?maxResults=100&expand=issueTypes');
    return Array.isArray(reply.values) ? reply.values.slice(0, 100).map(toProject) : [];
  }

  async createIssue(request: CreateIssueRequest): Promise<CreatedIssue> {
    // Jira shows fields in the order given; this is the order its own forms use.
    const fields: Record<string, unknown> = {
      project: { key: request.projectKey },
      summary: request.summary,
      issuetype: { name: request.issueType || 'Task' },
    };
    if (request.description) fields.description = toJiraDocument(request.description);
    if (request.priority) fields.priority = { name: request.priority };
    if (request.labels && request.labels.length > 0) fields.labels = request.labels;
    if (request.assigneeAccountId) fields.assignee = { accountId: request.assigneeAccountId };
    if (request.parentKey) fields.parent = { key: request.parentKey };
    const created = await this.request<Record<string, unknown>>('POST', '/issue', { fields });
    const key = text(created.key);
    return { ...created, key, browseUrl: `${this.baseUrl}/browse/${key}` };
  }
}
