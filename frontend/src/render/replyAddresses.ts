// Where an address written in a reply would lead, judged the way the web view itself resolves it.
// A reply can be shaped by whoever shapes the model's output, so an image that would be fetched
// from elsewhere, or a link that would navigate the page itself, must not act on its own.

/** What an image address in a reply is: drawn at once, or held back until the user asks. */
export type ImageSource = { kind: 'shown' } | { kind: 'held'; host: string };

/**
 * What a link in a reply does: jump within the page, leave for another place (the shell decides
 * how), or nothing at all, because following it would load one of our own pages over the open
 * conversation.
 */
export type LinkTarget = 'in_page' | 'away' | 'inert';

const SCHEME = /^[a-z][a-z\d+.-]*:/i;
// Two slashes, of either kind, name another host under the page's own scheme.
const PROTOCOL_RELATIVE = /^[\\/]{2}/;
const DATA_IMAGE = /^data:image\//i;

/** The address as the URL parser reads it: tabs and line breaks dropped, controls trimmed. */
function asParsed(address: string): string {
  return address.replace(/[\t\n\r]/g, '').replace(/^[\u0000-\u0020]+|[\u0000-\u0020]+$/g, '');
}

function resolved(address: string, base: string): URL | null {
  try {
    return new URL(address, base);
  } catch {
    return null;
  }
}

function sameOrigin(url: URL, base: URL): boolean {
  return url.protocol === base.protocol && url.host === base.host;
}

/** The address's host for the user to judge, or its scheme when it names no host. */
function shownHost(url: URL | null): string {
  if (url === null) return '';
  return url.host || url.protocol.replace(/:$/, '');
}

export function imageSource(src: string, base: string = document.baseURI): ImageSource {
  const address = asParsed(src);
  const page = new URL(base);
  const url = resolved(address, base);
  if (DATA_IMAGE.test(address) && url !== null) return { kind: 'shown' };
  if (!PROTOCOL_RELATIVE.test(address) && url !== null && sameOrigin(url, page)) return { kind: 'shown' };
  return { kind: 'held', host: shownHost(url) };
}

export function linkTarget(href: string, base: string = document.baseURI): LinkTarget {
  const address = asParsed(href);
  if (address.startsWith('#')) return 'in_page';
  // Only an address that names its own scheme can leave; any other resolves against our page.
  if (!SCHEME.test(address)) return 'inert';
  const url = resolved(address, base);
  if (url === null || sameOrigin(url, new URL(base))) return 'inert';
  return 'away';
}
