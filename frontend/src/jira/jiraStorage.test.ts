import { describe, expect, it } from 'vitest';
import { sessionStore, SECRET_NAMES, type SecretStore } from '../secrets';
import { forgetJiraConfig, loadJiraConfig, saveJiraConfig, siteAddress } from './jiraStorage';

const KEY = 'quorvex_jira_config';
const TOKEN = 'ATATT-secret:token';

describe('the site address as typed', () => {
  it.each([
    ['https://team.atlassian.net', 'https://team.atlassian.net'],
    ['https://team.atlassian.net///', 'https://team.atlassian.net'],
    ['  team.atlassian.net/ ', 'https://team.atlassian.net'],
    ['http://127.0.0.1:8080/', 'http://127.0.0.1:8080'],
    ['   ', ''],
  ])('%j becomes %j', (typed, used) => {
    expect(siteAddress(typed)).toBe(used);
  });
});

describe('where the connection is kept', () => {
  it('keeps the token in the credential store and every other field in local storage, in order', async () => {
    const store = sessionStore();
    await saveJiraConfig(
      { baseUrl: 'https://s', email: 'e@x', apiToken: TOKEN, defaultProjectKey: 'WEB', accountId: 'a', lastSyncAt: 5 },
      TOKEN,
      store,
    );
    expect(localStorage.getItem(KEY)).toBe('{"baseUrl":"https://s","email":"e@x","defaultProjectKey":"WEB","accountId":"a","lastSyncAt":5}');
    expect(await store.read(SECRET_NAMES.jiraToken)).toBe(TOKEN);
    await expect(loadJiraConfig(store)).resolves.toEqual({
      baseUrl: 'https://s',
      email: 'e@x',
      defaultProjectKey: 'WEB',
      accountId: 'a',
      lastSyncAt: 5,
      apiToken: TOKEN,
    });
  });

  it('moves a token an older version stored into the credential store', async () => {
    localStorage.setItem(KEY, JSON.stringify({ baseUrl: 'https://s', email: 'e@x', apiToken: TOKEN, defaultProjectKey: 'KAN' }));
    const store = sessionStore();
    const config = await loadJiraConfig(store);
    expect(config?.apiToken).toBe(TOKEN);
    expect(await store.read(SECRET_NAMES.jiraToken)).toBe(TOKEN);
    expect(localStorage.getItem(KEY)).toBe('{"baseUrl":"https://s","email":"e@x","defaultProjectKey":"KAN"}');
  });

  it('takes the token out of local storage even when the store refuses it', async () => {
    localStorage.setItem(KEY, JSON.stringify({ baseUrl: 'https://s', email: 'e@x', apiToken: TOKEN }));
    const refusing: SecretStore = { ...sessionStore(), save: () => Promise.reject('The system keyring is locked') };
    expect((await loadJiraConfig(refusing))?.apiToken).toBe(TOKEN);
    expect(localStorage.getItem(KEY)).not.toContain(TOKEN);
  });

  it('a save the store refuses stores nothing', async () => {
    const refusing: SecretStore = { ...sessionStore(), save: () => Promise.reject('The system keyring is locked') };
    await expect(saveJiraConfig({ baseUrl: 'https://s', email: 'e@x' }, TOKEN, refusing)).rejects.toBe('The system keyring is locked');
    expect(localStorage.getItem(KEY)).toBeNull();
  });

  it('answers null without a stored configuration or with one that is not a configuration', async () => {
    await expect(loadJiraConfig(sessionStore())).resolves.toBeNull();
    localStorage.setItem(KEY, '{"baseUrl": 3}');
    await expect(loadJiraConfig(sessionStore())).resolves.toBeNull();
  });

  it('forgets configuration, projects and token', async () => {
    const store = sessionStore();
    await saveJiraConfig({ baseUrl: 'https://s', email: 'e@x' }, TOKEN, store);
    localStorage.setItem('quorvex_jira_projects', '[]');
    await forgetJiraConfig(store);
    expect([localStorage.getItem(KEY), localStorage.getItem('quorvex_jira_projects'), await store.read(SECRET_NAMES.jiraToken)]).toEqual([null, null, null]);
  });
});
