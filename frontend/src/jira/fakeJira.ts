// A Jira site for the page's tests, answering the `jira_http` requests the page hands the core:
// scripted replies per method and path, every request kept for the test to read.
import type { JiraHttpReply, JiraHttpRequest } from './jiraClient';
import type { installFakeCore } from '../testSupport/fakeCore';

export type FakeJiraRoute = (request: JiraHttpRequest) => JiraHttpReply | Promise<JiraHttpReply>;

export const SITE = 'https://team.atlassian.example';

export function reply(status: number, body: unknown, statusText = status === 200 ? 'OK' : ''): JiraHttpReply {
  return { status, statusText, body: typeof body === 'string' ? body : JSON.stringify(body) };
}

export const MYSELF = { accountId: 'acc-42', displayName: 'Ada' };
export const PROJECTS = {
  values: [
    { id: '1', key: 'WEB', name: 'Website', projectTypeKey: 'software', avatarUrls: { '48x48': `${SITE}/a/web.png` }, issueTypes: [] },
    { id: '2', key: 'KAN', name: 'Kanban', projectTypeKey: 'software', avatarUrls: { '48x48': `${SITE}/a/kan.png` }, issueTypes: [] },
  ],
};

export function fakeJira(routes: Record<string, FakeJiraRoute> = {}) {
  const requests: JiraHttpRequest[] = [];
  const table: Record<string, FakeJiraRoute> = {
    'GET /rest/api/3/myself': () => reply(200, MYSELF),
    'GET /rest/api/3/project/search': () => reply(200, PROJECTS),
    'POST /rest/api/3/issue': () => reply(201, { id: '10001', key: 'WEB-7', self: `${SITE}/rest/api/3/issue/10001` }, 'Created'),
    ...routes,
  };
  const transport = async (request: JiraHttpRequest): Promise<JiraHttpReply> => {
    requests.push(request);
    const path = new URL(request.url).pathname;
    const route = table[`${request.method} ${path}`];
    if (!route) return reply(404, { errorMessages: [`No route ${request.method} ${path}`] }, 'Not Found');
    return route(request);
  };
  /** Makes the fake core answer `jira_http` with this site; other commands stay the core's. */
  const serveThrough = (core: ReturnType<typeof installFakeCore>) => {
    const standard = core.invoke.getMockImplementation()!;
    core.invoke.mockImplementation((command, args) =>
      command === 'jira_http' ? transport(args as unknown as JiraHttpRequest) : standard(command, args),
    );
  };
  return { requests, transport, serveThrough };
}
