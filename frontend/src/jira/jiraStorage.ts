// Where the Jira connection is kept: the site, e-mail, default project and account in local
// storage, the API token in the credential store only. A configuration that still carries its
// token in local storage (as older versions wrote it) gives the token up to the store on first read.
import { readJsonList, readSetting, removeSetting, STORAGE_KEYS, writeSetting } from '../storage';
import { SECRET_NAMES, secretStore, type SecretStore } from '../secrets';
import type { JiraConfig, JiraProject } from './jiraTypes';

const SCHEME = /^[a-z][a-z0-9+.-]*:\/\//i;

/**
 * The site address as typed, made one the client can use: trimmed, trailing slashes removed, and
 * "https://" put in front when no scheme was written (Jira Cloud sites are only served over https).
 */
export function siteAddress(typed: string): string {
  const trimmed = typed.trim().replace(/\/+$/, '');
  if (trimmed === '' || SCHEME.test(trimmed)) return trimmed;
  return `https://${trimmed}`;
}

function isRecord(value: unknown): value is Record<string, unknown> {
  return value !== null && typeof value === 'object' && !Array.isArray(value);
}

/** The stored record as it is, token included if an older version left one; null without one. */
function readStored(): (JiraConfig & { apiToken?: string }) | null {
  const text = readSetting(STORAGE_KEYS.jiraConfig);
  if (text === null) return null;
  try {
    const value: unknown = JSON.parse(text);
    if (!isRecord(value) || typeof value.baseUrl !== 'string' || typeof value.email !== 'string') return null;
    return value as unknown as JiraConfig;
  } catch {
    return null;
  }
}

/** The record written to local storage: every field but the token, in a fixed order. */
export function storedForm(config: JiraConfig): string {
  const stored: Record<string, unknown> = { baseUrl: config.baseUrl, email: config.email };
  if (config.defaultProjectKey) stored.defaultProjectKey = config.defaultProjectKey;
  if (config.accountId) stored.accountId = config.accountId;
  if (config.lastSyncAt !== undefined) stored.lastSyncAt = config.lastSyncAt;
  return JSON.stringify(stored);
}

/** Whether a configuration is stored at all (its token is not looked at). */
export function hasStoredConfig(): boolean {
  return readStored() !== null;
}

/**
 * The stored configuration with its token joined from the credential store ("" when the store
 * has none or cannot be read), or null when none is stored.
 */
export async function loadJiraConfig(store: SecretStore = secretStore()): Promise<JiraConfig | null> {
  const stored = readStored();
  if (stored === null) return null;
  const { apiToken: legacyToken, ...config } = stored;
  if (typeof legacyToken === 'string') {
    // The token leaves local storage even if the store refuses it; it then lasts this session.
    writeSetting(STORAGE_KEYS.jiraConfig, storedForm(config));
    if (legacyToken !== '') {
      try {
        await store.save(SECRET_NAMES.jiraToken, legacyToken);
      } catch (reason) {
        console.warn('Could not move the Jira API token into the credential store:', reason);
      }
      return { ...config, apiToken: legacyToken };
    }
  }
  try {
    return { ...config, apiToken: (await store.read(SECRET_NAMES.jiraToken)) ?? '' };
  } catch (reason) {
    console.warn('Could not read the Jira API token from the credential store:', reason);
    return { ...config, apiToken: '' };
  }
}

/**
 * Stores the configuration; a token given is saved to the credential store first, and a store
 * that refuses it fails the whole save with its reason.
 */
export async function saveJiraConfig(config: JiraConfig, newToken: string | null, store: SecretStore = secretStore()): Promise<void> {
  if (newToken !== null) await store.save(SECRET_NAMES.jiraToken, newToken);
  writeSetting(STORAGE_KEYS.jiraConfig, storedForm(config));
}

export function readJiraProjects(): JiraProject[] {
  return readJsonList<JiraProject>(STORAGE_KEYS.jiraProjects);
}

export function writeJiraProjects(projects: JiraProject[]): void {
  writeSetting(STORAGE_KEYS.jiraProjects, JSON.stringify(projects));
}

/** Forgets the connection: configuration, projects and the saved token. */
export async function forgetJiraConfig(store: SecretStore = secretStore()): Promise<void> {
  removeSetting(STORAGE_KEYS.jiraConfig);
  removeSetting(STORAGE_KEYS.jiraProjects);
  try {
    await store.remove(SECRET_NAMES.jiraToken);
  } catch (reason) {
    console.warn('Could not remove the Jira API token from the credential store:', reason);
  }
}
