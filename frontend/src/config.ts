// Addresses and fixed values the build is configured with. A build for another site sets
// VITE_PRODUCT_SITE and VITE_MAKER_SITE; nothing else in the page spells an address.
// VITE_LATEST_RELEASE_URL points the update check at a local stand-in in tests only.

import relayKeys from '../../contract/relay_keys.json';

function siteFromEnv(value: string | undefined, fallback: string): string {
  const chosen = value && value.trim() !== '' ? value.trim() : fallback;
  return chosen.replace(/\/+$/, '');
}

export const PRODUCT_SITE = siteFromEnv(import.meta.env.VITE_PRODUCT_SITE, 'https://nimbozorbi.example');
export const MAKER_SITE = siteFromEnv(import.meta.env.VITE_MAKER_SITE, 'https://quorvex.example');

/** The two forms a relay key takes: the live-key prefix and the product-name prefix (the relay
 * stand-in reads the same file). */
export const RELAY_KEY_PREFIXES: { readonly live: string; readonly product: string } = relayKeys.prefixes;

/** The relay credits a usage bar measures against. */
export const CREDITS_TOTAL = 100;

/** Where a user gets a relay key. Spanish is the only language with its own portal page. */
export function keyPortalUrl(language?: string): string {
  const base = (language ?? '').split('-')[0];
  return base === 'es' ? `${MAKER_SITE}/es/quorvex-api` : `${MAKER_SITE}/quorvex-api`;
}

export const PRIVACY_POLICY_URL = `${PRODUCT_SITE}/privacy`;

/** The project's repository on GitHub, whose newest release the update check reads. */
export const RELEASE_REPOSITORY = 'quorvex/loomi';
export const RELEASES_PAGE_URL = `https://github.com/${RELEASE_REPOSITORY}/releases`;
export const LATEST_RELEASE_URL = siteFromEnv(
  import.meta.env.VITE_LATEST_RELEASE_URL,
  `https://api.github.com/repos/${RELEASE_REPOSITORY}/releases/latest`,
);
/** Where an update notice sends the user: the maker's download page, not a file. */
export const DOWNLOAD_PAGE_URL = `${MAKER_SITE}/download`;

/** An address as people write it: without its scheme. */
export function withoutScheme(url: string): string {
  return url.replace(/^[a-z][a-z0-9+.-]*:\/\//i, '');
}

export function hostName(url: string): string {
  try {
    return new URL(url).hostname;
  } catch {
    return withoutScheme(url).split('/')[0];
  }
}
