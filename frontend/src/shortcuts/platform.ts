// Which keys the page's shortcuts use: the Mac's, with Command, in a web view on macOS; Ctrl elsewhere.
import type { Platform } from './table';

interface NavigatorLike {
  platform?: string;
  userAgent?: string;
  userAgentData?: { platform?: string };
}

export function platformOf(navigator: NavigatorLike): Platform {
  const name = navigator.userAgentData?.platform || navigator.platform || '';
  if (/^mac/i.test(name)) return 'mac';
  // Where the platform is left empty, the user agent of WebKit on macOS still names it.
  return name === '' && /Macintosh|Mac OS X/.test(navigator.userAgent ?? '') ? 'mac' : 'other';
}

export const currentPlatform = (): Platform => (typeof navigator === 'undefined' ? 'other' : platformOf(navigator as NavigatorLike));
