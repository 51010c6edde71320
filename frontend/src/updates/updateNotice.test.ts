import { describe, expect, it } from 'vitest';
import { updateNotice } from './updateNotice';

describe('the update notice', () => {
  it.each([
    {
      urgent: true,
      title: 'Critical Update Required',
      message:
        'Nimbo Zorbi Coding 0.1.2 is available. Your version (0.0.9) may have compatibility issues. Please update immediately for the best experience.',
      kind: 'warning',
    },
    {
      urgent: false,
      title: 'Update Available',
      message:
        "Nimbo Zorbi Coding 0.1.2 is now available! You're currently using 0.0.9. Update to get the latest features and improvements.",
      kind: 'info',
    },
  ])('urgent $urgent: "$title"', ({ urgent, title, message, kind }) => {
    const info = { currentVersion: '0.0.9', latestVersion: '0.1.2', updateAvailable: true, isUrgent: urgent, releaseUrl: null, failure: null };
    expect(updateNotice(info)).toEqual({ title, message, kind });
  });
});
