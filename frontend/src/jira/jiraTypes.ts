// The records of the Jira integration: the connection as the page stores it, and the projects
// downloaded from the site.

/** The connection. In storage it never holds `apiToken`, which lives in the credential store. */
export interface JiraConfig {
  /** The site address, without trailing slashes. */
  baseUrl: string;
  email: string;
  apiToken?: string;
  defaultProjectKey?: string;
  /** The connected user, learned when the credentials were verified. */
  accountId?: string;
  /** Milliseconds since the epoch of the last project download. */
  lastSyncAt?: number;
}

export interface JiraIssueType {
  id: string;
  name: string;
  description: string;
  subtask: boolean;
  iconUrl: string;
}

export interface JiraProject {
  id: string;
  key: string;
  name: string;
  projectTypeKey: string;
  /** The 48 × 48 avatar. */
  avatarUrl: string;
  issueTypes: JiraIssueType[];
}
