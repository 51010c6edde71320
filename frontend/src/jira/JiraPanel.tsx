// The Jira panel of the settings drawer: connect a Jira Cloud site with an e-mail and API token,
// check the connection, and keep the site's project list for the ticket prompts.
import { useTranslation } from 'react-i18next';
import type { SecretStore } from '../secrets';
import type { JiraTransport } from './jiraClient';
import { SAVED_TOKEN_MASK, useJiraPanel } from './useJiraPanel';
import './jiraPanel.css';

/** Where an Atlassian account makes API tokens. */
export const API_TOKEN_PAGE = 'https://id.atlassian.com/manage-profile/security/api-tokens';

interface Props {
  transport?: JiraTransport;
  store?: SecretStore;
}

export function JiraPanel({ transport, store }: Props) {
  const { t } = useTranslation();
  const panel = useJiraPanel({ t, transport, store });
  const { fields, status, projects } = panel;
  const saving = status === 'saving';
  const syncing = status === 'syncing';

  return (
    <section aria-labelledby="jira-heading" className="jira-panel rounded-xl border border-white/10 bg-white/[0.04] p-4">
      <div className="flex items-center gap-2">
        <h2 id="jira-heading" className="text-sm font-bold text-foreground">
          🎫 {t('jira.panel.title', { defaultValue: 'Jira Integration' })}
        </h2>
        {panel.connected && (
          <>
            <span className="text-xs font-semibold text-emerald-400">✓ {t('jira.panel.connected', { defaultValue: 'Connected' })}</span>
            <button type="button" onClick={() => void panel.disconnect()} className="ms-auto text-xs font-semibold text-red-400 hover:underline">
              {t('jira.panel.disconnect', { defaultValue: 'Disconnect' })}
            </button>
          </>
        )}
      </div>

      <div className="mt-3 space-y-3 rounded-lg border border-border bg-card/60 p-3">
        {!panel.connected && (
          // English until it is translated: in a right-to-left page it keeps its own reading order.
          <div dir="auto" className="jira-setup rounded-md border border-sky-400/30 bg-sky-500/10 p-3 text-xs text-sky-100">
            <p className="font-semibold">{t('jira.panel.setupTitle', { defaultValue: 'Setup Instructions:' })}</p>
            <ol className="mt-1 list-decimal space-y-0.5 ps-4">
              <li>
                <a href={API_TOKEN_PAGE} target="_blank" rel="noopener noreferrer" className="font-semibold text-sky-300 hover:underline">
                  {t('jira.panel.createToken', { defaultValue: 'Create an API token ↗' })}
                </a>
              </li>
              <li>{t('jira.panel.stepUrl', { defaultValue: 'Enter your Atlassian instance URL below' })}</li>
              <li>{t('jira.panel.stepCredentials', { defaultValue: 'Enter your email and the API token' })}</li>
              <li>{t('jira.panel.stepVerify', { defaultValue: "Click Save & Verify — we'll test the connection" })}</li>
            </ol>
          </div>
        )}

        <label className="jira-field">
          <span>{t('jira.panel.instanceUrl', { defaultValue: 'Instance URL' })}</span>
          <input
            type="url"
            dir="ltr"
            value={fields.baseUrl}
            onChange={(event) => panel.edit({ baseUrl: event.target.value })}
            placeholder="https://your-team.atlassian.net"
            spellCheck={false}
            className="field"
          />
        </label>
        <label className="jira-field">
          <span>{t('jira.panel.email', { defaultValue: 'Email' })}</span>
          <input
            type="email"
            dir="ltr"
            value={fields.email}
            onChange={(event) => panel.edit({ email: event.target.value })}
            placeholder="you@example.com"
            spellCheck={false}
            className="field"
          />
        </label>
        <label className="jira-field">
          <span>{t('jira.panel.apiToken', { defaultValue: 'API Token' })}</span>
          <input
            type="password"
            autoComplete="off"
            value={fields.token}
            onChange={(event) => panel.edit({ token: event.target.value })}
            placeholder={panel.connected ? SAVED_TOKEN_MASK : t('jira.panel.pasteToken', { defaultValue: 'Paste your API token' })}
            className="field font-mono placeholder:font-sans"
          />
        </label>
        <label className="jira-field">
          <span>{t('jira.panel.defaultProject', { defaultValue: 'Default Project Key (optional)' })}</span>
          {projects.length > 0 ? (
            <select value={fields.projectKey} onChange={(event) => panel.edit({ projectKey: event.target.value })} className="field">
              <option value="">{t('jira.panel.selectProject', { defaultValue: '— Select project —' })}</option>
              {projects.map((project) => (
                <option key={project.id || project.key} value={project.key}>
                  {project.key} — {project.name}
                </option>
              ))}
            </select>
          ) : (
            <input
              type="text"
              value={fields.projectKey}
              onChange={(event) => panel.edit({ projectKey: event.target.value.toUpperCase() })}
              placeholder={t('jira.panel.projectPlaceholder', { defaultValue: 'e.g. KAN' })}
              spellCheck={false}
              className="field"
            />
          )}
        </label>

        {status === 'error' && panel.message !== '' && (
          <p role="alert" className="jira-box rounded-md border border-red-500/40 bg-red-500/10 text-red-300">
            <span aria-hidden="true">⚠</span> {panel.message}
          </p>
        )}
        {status === 'success' && (
          <p role="status" className="jira-box rounded-md border border-emerald-500/40 bg-emerald-500/10 text-emerald-300">
            <span aria-hidden="true">✓</span> {t('jira.panel.connectedNote', { defaultValue: 'Connected!' })}
            {projects.length > 0 && (
              <> {t('jira.panel.projectsSynced', { defaultValue: '{{count}} projects synced.', count: projects.length })}</>
            )}
          </p>
        )}

        <div className="flex gap-2">
          <button
            type="button"
            onClick={() => void panel.saveAndVerify()}
            disabled={saving || syncing}
            className="rounded-lg bg-primary px-4 py-2 text-sm font-bold text-primary-foreground transition hover:brightness-110 disabled:cursor-not-allowed disabled:opacity-50"
          >
            {saving ? t('jira.panel.verifying', { defaultValue: 'Verifying...' }) : t('jira.panel.saveVerify', { defaultValue: 'Save & Verify' })}
          </button>
          {panel.connected && (
            <button
              type="button"
              onClick={() => void panel.sync()}
              disabled={syncing}
              className="rounded-lg border border-border bg-muted px-4 py-2 text-sm font-semibold text-foreground transition hover:brightness-110 disabled:cursor-not-allowed disabled:opacity-50"
            >
              {syncing ? '...' : '↻'} {t('jira.panel.sync', { defaultValue: 'Sync' })}
            </button>
          )}
        </div>

        {projects.length > 0 && (
          <p className="text-xs text-muted-foreground">
            {t('jira.panel.projects', { defaultValue: 'Projects:' })} {projects.map((project) => project.key).join(', ')}
          </p>
        )}
      </div>
    </section>
  );
}
