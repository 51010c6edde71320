import { afterEach, describe, expect, it, vi } from 'vitest';
import { VersionChecker, type Fetcher } from './versionChecker';

const ENDPOINT = 'http://127.0.0.1:9/repos/quorvex/loomi/releases/latest';
const RELEASE_PAGE = 'https://github.com/quorvex/loomi/releases/tag/v0.2.0';

const answering = (status: number, body: unknown) =>
  vi.fn<Fetcher>(async () => new Response(typeof body === 'string' ? body : JSON.stringify(body), { status }));

afterEach(() => vi.restoreAllMocks());

describe('the version checker', () => {
  it('asks the latest-release endpoint once, with the API version and its own user agent', async () => {
    const fetcher = answering(200, { tag_name: 'v0.4.4', html_url: RELEASE_PAGE });
    await new VersionChecker(ENDPOINT, fetcher).check('0.4.4');
    expect(fetcher).toHaveBeenCalledTimes(1);
    const [url, init] = fetcher.mock.calls[0];
    expect(url).toBe(ENDPOINT);
    expect(init.headers).toEqual({ Accept: 'application/vnd.github.v3+json', 'User-Agent': 'Quorvex-Loomi' });
  });

  it.each([
    { tag: 'v0.2.0', current: '0.1.0', latest: '0.2.0', available: true, urgent: false },
    { tag: '0.1.2', current: '0.0.9', latest: '0.1.2', available: true, urgent: true },
    { tag: 'v0.4.4', current: '0.4.4', latest: '0.4.4', available: false, urgent: false },
    { tag: 'v1.0', current: '1.0.0', latest: '1.0', available: false, urgent: false },
    // Only one "v" goes; the part left, "v2", is not a number and reads as 0.
    { tag: 'vv2.0.0', current: '0.4.4', latest: 'v2.0.0', available: false, urgent: false },
    { tag: '0.0.5', current: '0.0.1', latest: '0.0.5', available: true, urgent: true },
  ])('release $tag against $current: $latest, available $available, urgent $urgent', async ({ tag, current, latest, available, urgent }) => {
    const info = await new VersionChecker(ENDPOINT, answering(200, { tag_name: tag, html_url: RELEASE_PAGE, name: 'ignored' })).check(current);
    expect(info).toEqual({ currentVersion: current, latestVersion: latest, updateAvailable: available, isUrgent: urgent, releaseUrl: RELEASE_PAGE, failure: null });
  });

  it('keeps a release without a web page', async () => {
    const info = await new VersionChecker(ENDPOINT, answering(200, { tag_name: 'v9.0.0' })).check('0.4.4');
    expect(info).toMatchObject({ latestVersion: '9.0.0', updateAvailable: true, releaseUrl: null });
  });

  const nothingKnown = { currentVersion: '0.4.4', latestVersion: null, updateAvailable: false, isUrgent: false, releaseUrl: null };

  it.each([
    { name: 'a 404', fetcher: answering(404, { message: 'Not Found' }), failure: { kind: 'status', status: 404 }, logged: ['[VersionChecker] GitHub API error:', 404] },
    { name: 'a rate limit', fetcher: answering(403, 'rate limited'), failure: { kind: 'status', status: 403 }, logged: ['[VersionChecker] GitHub API error:', 403] },
    {
      name: 'no network',
      fetcher: vi.fn<Fetcher>(async () => Promise.reject(new TypeError('Failed to fetch'))),
      failure: { kind: 'network' },
      logged: ['[VersionChecker] Error checking for updates:', new TypeError('Failed to fetch')],
    },
    { name: 'an answer that is not JSON', fetcher: answering(200, '<html>'), failure: { kind: 'unreadable' }, logged: ['[VersionChecker] Error checking for updates:', expect.any(SyntaxError)] },
    { name: 'a release without a tag', fetcher: answering(200, { html_url: RELEASE_PAGE }), failure: { kind: 'unreadable' }, logged: ['[VersionChecker] Error checking for updates:', expect.any(Error)] },
    { name: 'a null answer', fetcher: answering(200, 'null'), failure: { kind: 'unreadable' }, logged: ['[VersionChecker] Error checking for updates:', expect.any(Error)] },
  ])('after $name writes the console and answers the failure', async ({ fetcher, failure, logged }) => {
    const console_error = vi.spyOn(console, 'error').mockImplementation(() => {});
    await expect(new VersionChecker(ENDPOINT, fetcher).check('0.4.4')).resolves.toEqual({ ...nothingKnown, failure });
    expect(console_error).toHaveBeenCalledTimes(1);
    expect(console_error.mock.calls[0]).toEqual(logged);
  });
});
