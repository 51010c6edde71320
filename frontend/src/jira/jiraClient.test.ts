import { describe, expect, it } from 'vitest';
import { installFakeCore } from '../testSupport/fakeCore';
import { coreTransport, JiraApiError, JiraClient, type JiraHttpReply, type JiraHttpRequest } from './jiraClient';
import { fakeJira, PROJECTS, reply, SITE } from './fakeJira';

const CONFIG = { baseUrl: `${SITE}//`, email: 'ada@example.com', apiToken: 'tok:with:colons' };

/** A transport that answers one reply and keeps what it was asked. */
function answering(answer: JiraHttpReply | (() => Promise<JiraHttpReply>)) {
  const sent: JiraHttpRequest[] = [];
  const transport = async (request: JiraHttpRequest) => {
    sent.push(request);
    return typeof answer === 'function' ? answer() : answer;
  };
  return { sent, transport };
}

describe('building a Jira client', () => {
  it.each([
    [{ ...CONFIG, baseUrl: '' }, 'Jira instance URL is required'],
    [{ ...CONFIG, email: '' }, 'Jira email is required'],
    [{ ...CONFIG, apiToken: '' }, 'Jira API token is required'],
    [{ ...CONFIG, apiToken: undefined }, 'Jira API token is required'],
  ])('refuses an incomplete configuration: %#', (config, message) => {
    expect(() => new JiraClient(config)).toThrow(new Error(message));
  });

  it('authorises with the e-mail and the whole token, colons included', () => {
    const client = new JiraClient(CONFIG);
    expect(client.baseUrl).toBe(SITE);
    expect(client.authorization).toBe(`Basic ${btoa('ada@example.com:tok:with:colons')}`);
    const decoded = atob(client.authorization.slice('Basic '.length));
    expect(decoded.slice(decoded.indexOf(':') + 1)).toBe('tok:with:colons');
  });
});

describe('one request', () => {
  it('goes to the site below /rest/api/3 with the three headers and a JSON body', async () => {
    const { sent, transport } = answering(reply(200, { ok: true }));
    const answer = await new JiraClient(CONFIG, transport).request('POST', '/issue', { fields: { summary: 'é' } });
    expect(answer).toEqual({ ok: true });
    expect(sent).toEqual([
      {
        method: 'POST',
        url: `${SITE}/rest/api/3/issue`,
        headers: { Authorization: new JiraClient(CONFIG).authorization, Accept: 'application/json', 'Content-Type': 'application/json' },
        body: '{"fields":{"summary":"é"}}',
      },
    ]);
  });

  it.each([
    ['errorMessages joined', reply(401, { errorMessages: ['Login required', 'Token expired'], errors: { a: 'b' } }, 'Unauthorized'), 401, 'Login required; Token expired'],
    ['errors when there are no messages', reply(400, { errorMessages: [], errors: { summary: 'Summary is required', project: 'Bad project' } }, 'Bad Request'), 400, 'Summary is required; Bad project'],
    ['the status when both are empty', reply(403, { errorMessages: [], errors: {} }, 'Forbidden'), 403, 'Jira API 403: Forbidden'],
    ['the status for a reply that is not JSON', reply(502, '<html>Bad gateway</html>', 'Bad Gateway'), 502, 'Jira API 502: Bad Gateway'],
  ])('a failed reply carries %s', async (_, answer, statusCode, message) => {
    const { transport } = answering(answer);
    const failure = await new JiraClient(CONFIG, transport).request('GET', '/myself').catch((error: unknown) => error);
    expect(failure).toBeInstanceOf(JiraApiError);
    expect(failure).toMatchObject({ name: 'JiraApiError', statusCode, message });
  });

  it('answers an empty object for 204', async () => {
    const { transport } = answering(reply(204, '', 'No Content'));
    await expect(new JiraClient(CONFIG, transport).request('POST', '/issue')).resolves.toEqual({});
  });

  it('fails a successful reply that is not JSON', async () => {
    const { transport } = answering(reply(200, '<html>login</html>'));
    await expect(new JiraClient(CONFIG, transport).request('GET', '/myself')).rejects.toMatchObject({
      statusCode: 200,
      message: 'Jira API 200: the reply is not JSON',
    });
  });

  it('turns the core message of a failed exchange into an error', async () => {
    const { transport } = answering(() => Promise.reject('Jira did not answer within 30 seconds'));
    const failure = await new JiraClient(CONFIG, transport).getMyself().catch((error: unknown) => error);
    expect(failure).toBeInstanceOf(Error);
    expect(failure).not.toBeInstanceOf(JiraApiError);
    expect((failure as Error).message).toBe('Jira did not answer within 30 seconds');
  });

  it('is sent through the core as the jira_http command', async () => {
    const core = installFakeCore();
    const site = fakeJira();
    site.serveThrough(core);
    await expect(new JiraClient(CONFIG, coreTransport).getMyself()).resolves.toMatchObject({ accountId: 'acc-42' });
    const [[command, args]] = core.invoke.mock.calls;
    expect(command).toBe('jira_http');
    expect(Object.keys(args as object)).toEqual(['method', 'url', 'headers', 'body']);
    expect(args).toMatchObject({ method: 'GET', url: `${SITE}/rest/api/3/myself`, body: null });
  });
});

describe('the three calls', () => {
  it('getProjects asks for the first 100 with issue types and maps them', async () => {
    const site = fakeJira();
    const projects = await new JiraClient(CONFIG, site.transport).getProjects();
    expect(site.requests[0].url).toBe(`${SITE}/rest/api/3/project/search?maxResults=100&expand=issueTypes`);
    expect(projects[0]).toEqual({ id: '1', key: 'WEB', name: 'Website', projectTypeKey: 'software', avatarUrl: PROJECTS.values[0].avatarUrls['48x48'], issueTypes: [] });
    expect(projects.map((project) => project.key)).toEqual(['WEB', 'KAN']);
  });

  it('createIssue sends the fields in order and answers the browse address', async () => {
    const site = fakeJira();
    const created = await new JiraClient(CONFIG, site.transport).createIssue({
      projectKey: 'WEB',
      summary: 'Login fails',
      description: '- one\n- two',
      priority: 'High',
      labels: ['auth'],
      assigneeAccountId: 'acc-42',
      parentKey: 'WEB-1',
    });
    expect(created).toMatchObject({ key: 'WEB-7', browseUrl: `${SITE}/browse/WEB-7` });
    const { fields } = JSON.parse(site.requests[0].body!);
    expect(Object.keys(fields)).toEqual(['project', 'summary', 'issuetype', 'description', 'priority', 'labels', 'assignee', 'parent']);
    expect(fields.issuetype).toEqual({ name: 'Task' });
    expect(fields.description.content.map((block: { type: string }) => block.type)).toEqual(['bulletList', 'bulletList']);
  });

  it('createIssue leaves out what was not given, and empty labels', async () => {
    const site = fakeJira();
    await new JiraClient(CONFIG, site.transport).createIssue({ projectKey: 'KAN', summary: 's', issueType: 'Bug', labels: [] });
    expect(JSON.parse(site.requests[0].body!).fields).toEqual({ project: { key: 'KAN' }, summary: 's', issuetype: { name: 'Bug' } });
  });
});
