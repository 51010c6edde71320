// The Jira hook in the page: a ticket prompt typed into the real chat becomes a `jira_http` call
// through the (stand-in) core and a system message, and is never sent to the model.
import { act, fireEvent, render, screen } from '@testing-library/react';
import { beforeEach, describe, expect, it, vi } from 'vitest';
import { createI18n } from '../i18n/setup';
import { App } from '../root/App';
// Loaded before the chat asks for it lazily, so the bubble is drawn within the test's steps.
import '../render/SystemContent';
import { commandsCalled, installFakeCore } from '../testSupport/fakeCore';
import { fakeJira, reply, SITE } from './fakeJira';
import { JiraClient } from './jiraClient';
import { createTicketHook } from './ticketHook';

const ONBOARDED = { quorvex_privacy_accepted: 'true', quorvex_language_selected: 'true' };
const TOKEN = 'ATATT-hook:secret';
const CONFIG = { baseUrl: SITE, email: 'ada@example.com', defaultProjectKey: 'KAN', accountId: 'acc-42' };

const advance = (ms = 0) => act(() => vi.advanceTimersByTimeAsync(ms));

async function openChat({ configured }: { configured: boolean }, routes: Parameters<typeof fakeJira>[0] = {}) {
  for (const [key, value] of Object.entries(ONBOARDED)) localStorage.setItem(key, value);
  if (configured) localStorage.setItem('quorvex_jira_config', JSON.stringify(CONFIG));
  const secrets: Record<string, string> = { quorvex_api_key: 'qvx_live_testkey1' };
  if (configured) secrets.jira_api_token = TOKEN;
  const core = installFakeCore({ secrets, query: () => ({ query_id: 'q', model: 'm', provider: 'p' }) });
  const site = fakeJira(routes);
  site.serveThrough(core);
  render(<App />);
  await advance();
  fireEvent.click(screen.getByRole('button', { name: 'Start Chatting' }));
  await advance();
  const composer = screen.getByPlaceholderText('Ask anything...') as HTMLTextAreaElement;
  const send = async (text: string) => {
    fireEvent.change(composer, { target: { value: text } });
    fireEvent.keyDown(composer, { key: 'Enter' });
    for (let step = 0; step < 5; step += 1) await advance(10);
  };
  return { core, site, composer, send };
}

const systemBubbles = () => Array.from(document.querySelectorAll('article[data-role="system"]'), (article) => article.lastElementChild as HTMLElement);

beforeEach(() => {
  vi.useFakeTimers();
});

describe('a ticket prompt in the chat', () => {
  it('without a Jira connection says so and sends nothing', async () => {
    const chat = await openChat({ configured: false });
    await chat.send('create a ticket for the login page');
    expect(systemBubbles().map((bubble) => bubble.textContent)).toEqual([
      '🎫 Jira ticket detected but Jira is not configured. Go to Settings → Jira to set up your credentials.',
    ]);
    expect(commandsCalled(chat.core.invoke, 'quorvex_query')).toEqual([]);
    expect(chat.site.requests).toEqual([]);
    expect(chat.composer.disabled).toBe(false);
  });

  it('creates the issue and shows a link to it, drawn as markdown', async () => {
    const chat = await openChat({ configured: true });
    await chat.send('Create a high priority bug for the login page in project WEB #auth');

    expect(commandsCalled(chat.core.invoke, 'quorvex_query')).toEqual([]);
    expect(chat.site.requests).toHaveLength(1);
    const [request] = chat.site.requests;
    expect(request).toMatchObject({ method: 'POST', url: `${SITE}/rest/api/3/issue` });
    expect(request.headers.Authorization).toBe(new JiraClient({ ...CONFIG, apiToken: TOKEN }).authorization);
    const { fields } = JSON.parse(request.body!);
    expect(fields).toMatchObject({
      project: { key: 'WEB' },
      summary: 'the login page in project WEB #auth',
      issuetype: { name: 'Bug' },
      priority: { name: 'High' },
      labels: ['auth'],
      assignee: { accountId: 'acc-42' },
    });

    const [bubble] = systemBubbles();
    const link = bubble.querySelector('a');
    expect(link?.getAttribute('href')).toBe(`${SITE}/browse/WEB-7`);
    expect(link?.textContent).toBe('WEB-7');
    expect(Array.from(bubble.querySelectorAll('strong'), (strong) => strong.textContent)).toEqual([
      'Jira ticket created:',
      'Summary:',
      'Type:',
      'Project:',
      'Priority:',
    ]);
    expect(bubble.textContent).not.toContain('**');
    expect(bubble.querySelectorAll('li')).toHaveLength(4);
    expect(chat.composer.disabled).toBe(false);
  });

  it('reports what Jira refused as plain text and uses the default project', async () => {
    const chat = await openChat(
      { configured: true },
      { 'POST /rest/api/3/issue': () => reply(400, { errorMessages: [], errors: { summary: 'Summary is too *long*' } }, 'Bad Request') },
    );
    await chat.send('please write a story about the onboarding emails');
    expect(JSON.parse(chat.site.requests[0].body!).fields.project).toEqual({ key: 'KAN' });
    const [bubble] = systemBubbles();
    expect(bubble.textContent).toBe('🎫 Jira ticket creation failed: Summary is too *long*');
    expect(bubble.querySelector('em, strong, a')).toBeNull();
  });

  it('leaves every other prompt to the model', async () => {
    const chat = await openChat({ configured: true });
    await chat.send('explain closures in JavaScript');
    expect(chat.site.requests).toEqual([]);
    expect(commandsCalled(chat.core.invoke, 'quorvex_query')).toHaveLength(1);
  });

  it('keeps the token out of local storage', async () => {
    const chat = await openChat({ configured: true });
    await chat.send('file a bug about the header');
    expect(chat.site.requests).toHaveLength(1);
    const stored = Object.keys(localStorage).map((key) => localStorage.getItem(key) ?? '');
    expect(stored.join('\n')).not.toContain(TOKEN);
  });
});

describe('the hook on its own', () => {
  it('writes debug entries without the token or the authorisation value', async () => {
    const site = fakeJira();
    const entries: unknown[] = [];
    const said: string[] = [];
    const config = { ...CONFIG, apiToken: TOKEN };
    const hook = createTicketHook({
      t: createI18n('en').t,
      say: (content) => said.push(content),
      log: (type, message, data) => entries.push({ type, message, data }),
      loadConfig: async () => config,
      createIssue: (given, request) => new JiraClient(given, site.transport).createIssue(request),
    });
    await expect(hook('open a ticket about the flaky build')).resolves.toBe(true);
    const authorization = new JiraClient(config).authorization;
    expect(entries.length).toBeGreaterThan(0);
    const logged = JSON.stringify(entries);
    expect(logged).not.toContain(TOKEN);
    expect(logged).not.toContain(authorization.slice('Basic '.length));
    expect(said).toEqual([
      `🎫 **Jira ticket created:** [WEB-7](${SITE}/browse/WEB-7)\n- **Summary:** the flaky build\n- **Type:** Task\n- **Project:** KAN`,
    ]);
  });

  it('words a failure without a message as "Failed to create ticket"', async () => {
    const said: string[] = [];
    const hook = createTicketHook({
      t: createI18n('en').t,
      say: (content) => said.push(content),
      log: () => {},
      loadConfig: async () => ({ ...CONFIG, apiToken: TOKEN }),
      createIssue: () => Promise.reject(new Error('')),
    });
    await hook('log a bug for the footer');
    expect(said).toEqual(['🎫 Jira ticket creation failed: Failed to create ticket']);
  });
});
