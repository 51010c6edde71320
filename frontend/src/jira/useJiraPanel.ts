// What the Jira panel does: fills its fields from storage at the next frame, verifies and stores
// a connection (Save & Verify), downloads the project list (Sync) and forgets it all (Disconnect).
import { useCallback, useEffect, useRef, useState } from 'react';
import type { TFunction } from 'i18next';
import { secretStore, type SecretStore } from '../secrets';
import { JiraApiError, JiraClient, type JiraTransport } from './jiraClient';
import { forgetJiraConfig, loadJiraConfig, readJiraProjects, saveJiraConfig, siteAddress, writeJiraProjects } from './jiraStorage';
import type { JiraConfig, JiraProject } from './jiraTypes';

export type JiraPanelStatus = 'idle' | 'saving' | 'syncing' | 'success' | 'error';

/** What the token field shows for a token that is saved but never shown. */
export const SAVED_TOKEN_MASK = '••••••••';
/** Four of these in a row mean the field still shows the saved token, not a new one. */
const MASK_RUN = '••••';

export interface JiraPanelFields {
  baseUrl: string;
  email: string;
  token: string;
  projectKey: string;
}

const EMPTY_FIELDS: JiraPanelFields = { baseUrl: '', email: '', token: '', projectKey: '' };

interface Options {
  t: TFunction;
  transport?: JiraTransport;
  store?: SecretStore;
}

function verifyFailure(error: unknown, t: TFunction): string {
  if (error instanceof JiraApiError) {
    return t('jira.panel.apiError', { defaultValue: 'Jira API error ({{status}}): {{message}}', status: error.statusCode, message: error.message });
  }
  if (error instanceof Error && error.message !== '') return error.message;
  return t('jira.panel.unknownError', { defaultValue: 'Unknown error' });
}

export function useJiraPanel({ t, transport, store = secretStore() }: Options) {
  const [fields, setFields] = useState<JiraPanelFields>(EMPTY_FIELDS);
  const [connected, setConnected] = useState(false);
  const [status, setStatus] = useState<JiraPanelStatus>('idle');
  const [message, setMessage] = useState('');
  const [projects, setProjects] = useState<JiraProject[]>([]);
  const mounted = useRef(true);
  const storeRef = useRef(store);
  storeRef.current = store;

  useEffect(() => {
    mounted.current = true;
    // At the next frame, so the drawer opens at once and the stored values follow.
    const frame = requestAnimationFrame(() => {
      void loadJiraConfig(storeRef.current).then((config) => {
        if (!mounted.current) return;
        if (config !== null) {
          setFields({
            baseUrl: config.baseUrl,
            email: config.email,
            token: config.apiToken ? SAVED_TOKEN_MASK : '',
            projectKey: config.defaultProjectKey ?? '',
          });
          setConnected(true);
        }
        setProjects(readJiraProjects());
      });
    });
    return () => {
      mounted.current = false;
      cancelAnimationFrame(frame);
    };
  }, []);

  const edit = useCallback((change: Partial<JiraPanelFields>) => setFields((current) => ({ ...current, ...change })), []);

  const sync = useCallback(
    async (given?: JiraConfig) => {
      setStatus('syncing');
      try {
        const config = given ?? (await loadJiraConfig(storeRef.current));
        if (config === null) {
          setMessage(t('jira.panel.notConfigured', { defaultValue: 'Jira not configured' }));
          setStatus('error');
          return;
        }
        const downloaded = await new JiraClient(config, transport).getProjects();
        writeJiraProjects(downloaded);
        await saveJiraConfig({ ...config, lastSyncAt: Date.now() }, null, storeRef.current);
        if (!mounted.current) return;
        setProjects(downloaded);
        setStatus('success');
      } catch (error) {
        if (!mounted.current) return;
        setMessage(error instanceof Error && error.message !== '' ? error.message : t('jira.panel.syncFailed', { defaultValue: 'Sync failed' }));
        setStatus('error');
      }
    },
    [t, transport],
  );

  const saveAndVerify = useCallback(async () => {
    setStatus('saving');
    setMessage('');
    const newToken = fields.token.includes(MASK_RUN) || fields.token.trim() === '' ? null : fields.token.trim();
    const saved = await loadJiraConfig(storeRef.current);
    const baseUrl = siteAddress(fields.baseUrl);
    const email = fields.email.trim();
    if (baseUrl === '' || email === '' || (newToken === null && saved === null)) {
      setMessage(t('jira.panel.allRequired', { defaultValue: 'All fields are required' }));
      setStatus('error');
      return;
    }
    const config: JiraConfig = { baseUrl, email, apiToken: newToken ?? saved?.apiToken ?? '' };
    const projectKey = fields.projectKey.trim();
    if (projectKey !== '') config.defaultProjectKey = projectKey;
    try {
      const myself = await new JiraClient(config, transport).getMyself();
      config.accountId = myself.accountId;
      await saveJiraConfig(config, newToken, storeRef.current);
    } catch (error) {
      if (!mounted.current) return;
      setMessage(verifyFailure(error, t));
      setStatus('error');
      return;
    }
    if (!mounted.current) return;
    setFields((current) => ({ ...current, baseUrl, token: SAVED_TOKEN_MASK }));
    setStatus('success');
    setConnected(true);
    await sync(config);
  }, [fields, t, transport, sync]);

  const disconnect = useCallback(async () => {
    await forgetJiraConfig(storeRef.current);
    if (!mounted.current) return;
    setFields(EMPTY_FIELDS);
    setProjects([]);
    setConnected(false);
    setStatus('idle');
    setMessage('');
  }, []);

  return { fields, edit, connected, status, message, projects, saveAndVerify, sync: () => sync(), disconnect };
}
