// The Jira panel against a stand-in site and an in-memory credential store, and once inside the
// settings drawer of the whole page.
import { act, fireEvent, render, screen, waitFor } from '@testing-library/react';
import { describe, expect, it } from 'vitest';
import '../i18n/setup';
import { App } from '../root/App';
import { SECRET_NAMES, sessionStore, type SecretStore } from '../secrets';
import { installFakeCore } from '../testSupport/fakeCore';
import { fakeJira, reply, SITE } from './fakeJira';
import { JiraPanel } from './JiraPanel';
import type { JiraHttpReply } from './jiraClient';

const TOKEN = 'ATATT-panel:secret';
const CONFIG_KEY = 'quorvex_jira_config';

const field = (label: string) => screen.getByLabelText(label) as HTMLInputElement;
const button = (name: string | RegExp) => screen.getByRole('button', { name }) as HTMLButtonElement;

function fill(values: { url?: string; email?: string; token?: string; project?: string }) {
  if (values.url !== undefined) fireEvent.change(field('Instance URL'), { target: { value: values.url } });
  if (values.email !== undefined) fireEvent.change(field('Email'), { target: { value: values.email } });
  if (values.token !== undefined) fireEvent.change(field('API Token'), { target: { value: values.token } });
  if (values.project !== undefined) fireEvent.change(field('Default Project Key (optional)'), { target: { value: values.project } });
}

function openPanel(routes: Parameters<typeof fakeJira>[0] = {}, store: SecretStore = sessionStore()) {
  const site = fakeJira(routes);
  render(<JiraPanel transport={site.transport} store={store} />);
  return { site, store };
}

const allStored = () => Object.keys(localStorage).map((key) => localStorage.getItem(key) ?? '').join('\n');

describe('Save & Verify', () => {
  it('verifies, keeps the token in the store only, then downloads the projects', async () => {
    const { site, store } = openPanel();
    expect(screen.getByText('Setup Instructions:')).toBeTruthy();
    // Addresses read left to right in every language.
    expect([field('Instance URL').dir, field('Email').dir]).toEqual(['ltr', 'ltr']);
    expect(screen.getByText('Setup Instructions:').closest('[dir]')?.getAttribute('dir')).toBe('auto');
    fill({ url: 'team.atlassian.example/', email: 'ada@example.com', token: TOKEN, project: 'web' });
    expect(field('Default Project Key (optional)').value).toBe('WEB');
    fireEvent.click(button('Save & Verify'));

    await screen.findByText(/2 projects synced\./);
    expect(site.requests.map((request) => `${request.method} ${request.url}`)).toEqual([
      `GET ${SITE}/rest/api/3/myself`,
      `GET ${SITE}/rest/api/3/project/search?maxResults=100&expand=issueTypes`,
    ]);
    expect(await store.read(SECRET_NAMES.jiraToken)).toBe(TOKEN);
    expect(allStored()).not.toContain(TOKEN);
    expect(JSON.parse(localStorage.getItem(CONFIG_KEY)!)).toMatchObject({ baseUrl: SITE, email: 'ada@example.com', defaultProjectKey: 'WEB', accountId: 'acc-42' });
    expect(JSON.parse(localStorage.getItem('quorvex_jira_projects')!).map((project: { key: string }) => project.key)).toEqual(['WEB', 'KAN']);
    expect(screen.getByText('✓ Connected')).toBeTruthy();
    expect(screen.getByText('Projects: WEB, KAN')).toBeTruthy();
    expect(field('API Token').value).toBe('••••••••');
    expect(screen.queryByText('Setup Instructions:')).toBeNull();
    expect((field('Default Project Key (optional)') as unknown as HTMLSelectElement).tagName).toBe('SELECT');
  });

  it.each([
    ['401 with one error message', () => reply(401, { errorMessages: ['Client must be authenticated'], errors: {} }, 'Unauthorized'), 'Jira API error (401): Client must be authenticated'],
    ['400 with errors', () => reply(400, { errorMessages: [], errors: { email: 'Unknown user' } }, 'Bad Request'), 'Jira API error (400): Unknown user'],
    ['a site that does not answer', () => Promise.reject('Jira did not answer within 30 seconds'), 'Jira did not answer within 30 seconds'],
  ])('shows %s and stays usable', async (_, myself, message) => {
    const { store } = openPanel({ 'GET /rest/api/3/myself': myself as () => JiraHttpReply });
    fill({ url: SITE, email: 'ada@example.com', token: TOKEN });
    fireEvent.click(button('Save & Verify'));
    expect((await screen.findByRole('alert')).textContent).toBe(`⚠ ${message}`);
    expect(button('Save & Verify').disabled).toBe(false);
    expect(localStorage.getItem(CONFIG_KEY)).toBeNull();
    expect(await store.read(SECRET_NAMES.jiraToken)).toBeNull();
  });

  it.each([
    ['no site', { email: 'ada@example.com', token: TOKEN }],
    ['no e-mail', { url: SITE, token: TOKEN }],
    ['no token and nothing saved', { url: SITE, email: 'ada@example.com' }],
  ])('asks for every field with %s', async (_, values) => {
    const { site } = openPanel();
    fill(values);
    fireEvent.click(button('Save & Verify'));
    expect((await screen.findByRole('alert')).textContent).toBe('⚠ All fields are required');
    expect(site.requests).toEqual([]);
  });
});

describe('a saved connection', () => {
  async function saved() {
    const store = sessionStore();
    await store.save(SECRET_NAMES.jiraToken, TOKEN);
    localStorage.setItem(CONFIG_KEY, JSON.stringify({ baseUrl: SITE, email: 'ada@example.com', defaultProjectKey: 'KAN', accountId: 'acc-42' }));
    localStorage.setItem('quorvex_jira_projects', JSON.stringify([{ id: '2', key: 'KAN', name: 'Kanban', projectTypeKey: 'software', avatarUrl: '', issueTypes: [] }]));
    const panel = openPanel({}, store);
    await screen.findByText('✓ Connected');
    return panel;
  }

  it('fills the fields at the next frame, the token as eight dots', async () => {
    await saved();
    expect([field('Instance URL').value, field('Email').value, field('API Token').value]).toEqual([SITE, 'ada@example.com', '••••••••']);
    expect((screen.getByLabelText('Default Project Key (optional)') as HTMLSelectElement).value).toBe('KAN');
    expect(screen.getByRole('option', { name: 'KAN — Kanban' })).toBeTruthy();
  });

  it('keeps the saved token while the field shows the dots', async () => {
    const { site, store } = await saved();
    fill({ email: 'grace@example.com' });
    fireEvent.click(button('Save & Verify'));
    await screen.findByText(/projects synced/);
    expect(site.requests[0].headers.Authorization).toBe(`Basic ${btoa(`grace@example.com:${TOKEN}`)}`);
    expect(await store.read(SECRET_NAMES.jiraToken)).toBe(TOKEN);
  });

  it('Sync downloads the projects again and notes when', async () => {
    const { site } = await saved();
    fireEvent.click(button(/Sync/));
    await screen.findByText('Projects: WEB, KAN');
    expect(site.requests).toHaveLength(1);
    expect(typeof JSON.parse(localStorage.getItem(CONFIG_KEY)!).lastSyncAt).toBe('number');
  });

  it('Disconnect forgets configuration, projects and token', async () => {
    const { store } = await saved();
    fireEvent.click(button('Disconnect'));
    await screen.findByText('Setup Instructions:');
    expect([localStorage.getItem(CONFIG_KEY), localStorage.getItem('quorvex_jira_projects'), await store.read(SECRET_NAMES.jiraToken)]).toEqual([null, null, null]);
    expect([field('Instance URL').value, field('Email').value, field('API Token').value]).toEqual(['', '', '']);
    expect(screen.queryByText('✓ Connected')).toBeNull();
  });
});

describe('in the settings drawer', () => {
  it('connects through the core and keeps the token in its credential store', async () => {
    localStorage.setItem('quorvex_privacy_accepted', 'true');
    localStorage.setItem('quorvex_language_selected', 'true');
    const core = installFakeCore({ secrets: { quorvex_api_key: 'qvx_live_testkey1' } });
    const site = fakeJira();
    site.serveThrough(core);
    render(<App />);
    fireEvent.click(await screen.findByRole('button', { name: 'Start Chatting' }));
    fireEvent.click(await screen.findByRole('button', { name: /Settings/ }));
    fireEvent.click(await screen.findByRole('tab', { name: 'Jira' }));
    await screen.findByRole('heading', { name: /Jira Integration/ });
    fill({ url: SITE, email: 'ada@example.com', token: TOKEN });
    await act(async () => fireEvent.click(button('Save & Verify')));
    await waitFor(() => expect(screen.getByText(/2 projects synced/)).toBeTruthy());
    expect(core.secrets.get('jira_api_token')).toBe(TOKEN);
    expect(allStored()).not.toContain(TOKEN);
  });
});
