// One look at the project's newest release on GitHub. The check itself never throws: whatever goes
// wrong is written to the console and handed back in the result as its failure, so the panel can
// tell a check that failed from a running version that is the newest.
import { LATEST_RELEASE_URL } from '../config';
import { newer } from './newer';

export interface UpdateInfo {
  currentVersion: string;
  /** The newest release's tag, without one leading "v". */
  latestVersion: string | null;
  updateAvailable: boolean;
  /** The running version is older than the oldest one still supported. */
  isUrgent: boolean;
  /** The release's own web page. */
  releaseUrl: string | null;
  /** Why the check found out nothing; null when GitHub named the newest release. */
  failure: UpdateCheckFailure | null;
}

/**
 * What stopped a check: GitHub answered with an error status, the request never got an answer
 * (no network, refused, blocked), or the answer came but held no release tag.
 */
export type UpdateCheckFailure = { kind: 'status'; status: number } | { kind: 'network' } | { kind: 'unreadable' };

/** Versions below this one may no longer work with the relay. */
export const MINIMUM_SUPPORTED_VERSION = '0.1.0';

export type Fetcher = (url: string, init: RequestInit) => Promise<Response>;

const REQUEST_HEADERS = { Accept: 'application/vnd.github.v3+json', 'User-Agent': 'Quorvex-Loomi' };

export class VersionChecker {
  constructor(
    private readonly endpoint: string = LATEST_RELEASE_URL,
    private readonly fetcher: Fetcher = (url, init) => fetch(url, init),
  ) {}

  async check(currentVersion: string): Promise<UpdateInfo> {
    const info: UpdateInfo = { currentVersion, latestVersion: null, updateAvailable: false, isUrgent: false, releaseUrl: null, failure: null };
    // Until an answer has come, a failure is the network's; after it, the answer's.
    let failure: UpdateCheckFailure = { kind: 'network' };
    try {
      const response = await this.fetcher(this.endpoint, { headers: REQUEST_HEADERS });
      if (!response.ok) {
        console.error('[VersionChecker] GitHub API error:', response.status);
        return { ...info, failure: { kind: 'status', status: response.status } };
      }
      failure = { kind: 'unreadable' };
      const release: unknown = await response.json();
      const { tag_name: tag, html_url: page } = (release ?? {}) as { tag_name?: unknown; html_url?: unknown };
      if (typeof tag !== 'string') throw new Error('the latest release has no tag_name');
      info.latestVersion = tag.replace(/^v/, '');
      info.releaseUrl = typeof page === 'string' ? page : null;
      info.updateAvailable = newer(info.latestVersion, currentVersion);
      info.isUrgent = newer(MINIMUM_SUPPORTED_VERSION, currentVersion);
    } catch (error) {
      console.error('[VersionChecker] Error checking for updates:', error);
      return { ...info, failure };
    }
    return info;
  }
}
