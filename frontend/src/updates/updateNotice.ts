// What the updates panel says about a release that is newer than the running version.
import type { UpdateInfo } from './versionChecker';

export interface UpdateNotice {
  title: string;
  message: string;
  /** A warning is drawn red, information violet. */
  kind: 'warning' | 'info';
}

export function updateNotice({ currentVersion, latestVersion, isUrgent }: UpdateInfo): UpdateNotice {
  const latest = latestVersion ?? '';
  if (isUrgent) {
    return {
      title: 'Critical Update Required',
      message: `Nimbo Zorbi Coding ${latest} is available. Your version (${currentVersion}) may have compatibility issues. Please update immediately for the best experience.`,
      kind: 'warning',
    };
  }
  return {
    title: 'Update Available',
    message: `Nimbo Zorbi Coding ${latest} is now available! You're currently using ${currentVersion}. Update to get the latest features and improvements.`,
    kind: 'info',
  };
}
