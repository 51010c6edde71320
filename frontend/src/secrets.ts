// The relay key's home. Inside the desktop app it is the operating system's credential store,
// reached through the core; the page's local storage never holds it. In a plain browser there is
// no credential store, so a key entered there lives in this module's memory until the page closes.
import { failureText, invoke, isNative } from './bridge';
import { commandName, secretName } from './contract';
import { readSetting, removeSetting, STORAGE_KEYS } from './storage';

export const SECRET_NAMES = {
  relayKey: secretName('quorvex_api_key'),
  jiraToken: secretName('jira_api_token'),
  claudeKey: secretName('anthropic_api_key'),
} as const;
export type SecretName = (typeof SECRET_NAMES)[keyof typeof SECRET_NAMES];

/** Saving, reading and removing one secret; each operation may fail with a message string. */
export interface SecretStore {
  save(name: SecretName, value: string): Promise<void>;
  read(name: SecretName): Promise<string | null>;
  remove(name: SecretName): Promise<void>;
}

const COMMAND = {
  save: commandName('secret_save'),
  read: commandName('secret_read'),
  remove: commandName('secret_delete'),
} as const;

export const credentialStore: SecretStore = {
  async save(name, value) {
    await invoke(COMMAND.save, { name, value });
  },
  async read(name) {
    const value = await invoke<unknown>(COMMAND.read, { name });
    return typeof value === 'string' && value !== '' ? value : null;
  },
  async remove(name) {
    await invoke(COMMAND.remove, { name });
  },
};

/** A store for this page's life only: what a plain browser gets instead of the keychain. */
export function sessionStore(): SecretStore {
  const values = new Map<SecretName, string>();
  return {
    async save(name, value) {
      values.set(name, value);
    },
    async read(name) {
      return values.get(name) ?? null;
    },
    async remove(name) {
      values.delete(name);
    },
  };
}

const browserSession = sessionStore();

/** The store this page uses: the credential store in the desktop app, memory elsewhere. */
export function secretStore(): SecretStore {
  return isNative() ? credentialStore : browserSession;
}

/**
 * The saved relay key, or null. A key that older versions kept in local storage is moved into
 * the store first; it leaves local storage even when the store refuses it, and is then kept in
 * memory for this session only (the caller's api key field).
 */
export async function loadRelayKey(store: SecretStore = secretStore()): Promise<string | null> {
  const legacy = readSetting(STORAGE_KEYS.legacyApiKey);
  if (legacy !== null) {
    removeSetting(STORAGE_KEYS.legacyApiKey);
    if (legacy.trim() !== '') {
      try {
        await store.save(SECRET_NAMES.relayKey, legacy);
      } catch (reason) {
        console.warn('Could not move the relay key into the credential store:', reason);
      }
      return legacy;
    }
  }
  try {
    return await store.read(SECRET_NAMES.relayKey);
  } catch (reason) {
    console.warn('Could not read the relay key from the credential store:', reason);
    return null;
  }
}

/**
 * Saves the relay key. Answers null when the store kept it, or else why it refused, in the
 * store's own words (no keyring, a locked one, no default collection...).
 */
export async function keepRelayKey(key: string, store: SecretStore = secretStore()): Promise<string | null> {
  try {
    await store.save(SECRET_NAMES.relayKey, key);
    return null;
  } catch (reason) {
    console.warn('Could not save the relay key in the credential store:', reason);
    return failureText(reason);
  }
}

/** Saves the relay key; true when the store kept it. */
export async function saveRelayKey(key: string, store: SecretStore = secretStore()): Promise<boolean> {
  return (await keepRelayKey(key, store)) === null;
}
