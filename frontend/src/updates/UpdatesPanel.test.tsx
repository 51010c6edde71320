import { act, fireEvent, render, screen } from '@testing-library/react';
import { I18nextProvider } from 'react-i18next';
import { describe, expect, it, vi } from 'vitest';
import { DOWNLOAD_PAGE_URL, RELEASES_PAGE_URL } from '../config';
import { createI18n } from '../i18n/setup';
import { UpdatesPanel } from './UpdatesPanel';
import { useUpdateCheck } from './useUpdateCheck';
import { VersionChecker, type Fetcher } from './versionChecker';

const RELEASE_PAGE = 'https://github.com/quorvex/loomi/releases/tag/v0.5.0';

/** A checker whose one request waits until the test lets the release answer. */
function heldChecker() {
  let answer: (release: object) => void = () => {};
  const fetcher = vi.fn<Fetcher>(
    () => new Promise((resolve) => (answer = (release) => resolve(new Response(JSON.stringify(release), { status: 200 })))),
  );
  return { checker: new VersionChecker('http://127.0.0.1:9/latest', fetcher), fetcher, answer: (release: object) => answer(release) };
}

/** The root of the interface holds the check; the drawer, when open, shows the panel. */
function Page({ appVersion, checker, drawerOpen }: { appVersion: string; checker: VersionChecker; drawerOpen: boolean }) {
  const updates = useUpdateCheck(appVersion, checker);
  return drawerOpen ? <UpdatesPanel appVersion={appVersion} updates={updates} /> : null;
}

const page = (appVersion: string, checker: VersionChecker, drawerOpen = true) => (
  <I18nextProvider i18n={createI18n('en')}>
    <Page appVersion={appVersion} checker={checker} drawerOpen={drawerOpen} />
  </I18nextProvider>
);

function showPanel(appVersion: string, checker: VersionChecker) {
  return render(page(appVersion, checker));
}

const checkButton = () => screen.getByRole('button');
const links = () => screen.getAllByRole('link').map((link) => [link.textContent, link.getAttribute('href'), link.getAttribute('target')]);

async function checkAgainst(appVersion: string, release: object) {
  const held = heldChecker();
  showPanel(appVersion, held.checker);
  fireEvent.click(checkButton());
  await act(async () => held.answer(release));
  return held;
}

describe('the updates panel', () => {
  it('without a version shows a dash and cannot check', () => {
    const { checker, fetcher } = heldChecker();
    showPanel('', checker);
    expect(screen.getByTestId('current-version').textContent).toBe('Current version: —');
    expect(checkButton().textContent).toBe('Check for Updates');
    expect((checkButton() as HTMLButtonElement).disabled).toBe(true);
    fireEvent.click(checkButton());
    expect(fetcher).not.toHaveBeenCalled();
    expect(links()).toEqual([['All Releases', RELEASES_PAGE_URL, '_blank']]);
  });

  it('says it is checking and takes no second press until the answer is in', async () => {
    const { checker, fetcher, answer } = heldChecker();
    showPanel('0.4.4', checker);
    expect(screen.getByTestId('current-version').textContent).toBe('Current version: 0.4.4');
    expect(screen.queryByRole('status')).toBeNull();
    fireEvent.click(checkButton());
    expect(checkButton().textContent).toBe('Checking...');
    expect((checkButton() as HTMLButtonElement).disabled).toBe(true);
    fireEvent.click(checkButton());
    expect(fetcher).toHaveBeenCalledTimes(1);

    await act(async () => answer({ tag_name: 'v0.4.4', html_url: RELEASE_PAGE }));
    expect(checkButton().textContent).toBe('Check for Updates');
    expect((checkButton() as HTMLButtonElement).disabled).toBe(false);
    expect(screen.getByRole('status').textContent).toBe('You are up to date!');
  });

  it.each([
    {
      name: 'a newer release',
      version: '0.4.4',
      kind: 'info',
      title: 'Update Available',
      background: 'rgba(139, 92, 246, 0.12)',
      border: 'rgba(139, 92, 246, 0.3)',
    },
    {
      name: 'a version below the supported one',
      version: '0.0.9',
      kind: 'warning',
      title: 'Critical Update Required',
      background: 'rgba(239, 68, 68, 0.12)',
      border: 'rgba(239, 68, 68, 0.3)',
    },
  ])('with $name shows a $kind box with its links', async ({ version, kind, title, background, border }) => {
    await checkAgainst(version, { tag_name: 'v0.5.0', html_url: RELEASE_PAGE });
    const box = screen.getByRole('status');
    expect(box.dataset.kind).toBe(kind);
    expect(box.style.background).toBe(background);
    expect(box.style.borderColor).toBe(border);
    expect(box.querySelector('.font-bold')?.textContent).toBe(title);
    expect(box.textContent).toContain(`Nimbo Zorbi Coding 0.5.0`);
    expect(screen.queryByText('You are up to date!')).toBeNull();
    expect(links()).toEqual([
      ['Download →', DOWNLOAD_PAGE_URL, '_blank'],
      ['Release Notes', RELEASE_PAGE, '_blank'],
      ['All Releases', RELEASES_PAGE_URL, '_blank'],
    ]);
  });

  it('keeps the last result while the drawer is closed', async () => {
    const held = heldChecker();
    const view = showPanel('0.4.4', held.checker);
    fireEvent.click(checkButton());
    await act(async () => held.answer({ tag_name: 'v0.5.0', html_url: RELEASE_PAGE }));
    view.rerender(page('0.4.4', held.checker, false));
    expect(screen.queryByRole('status')).toBeNull();
    view.rerender(page('0.4.4', held.checker, true));
    expect(screen.getByRole('status').textContent).toContain('Update Available');
    expect(held.fetcher).toHaveBeenCalledTimes(1);
  });

  it('leaves out the release notes when the release has no page', async () => {
    await checkAgainst('0.4.4', { tag_name: '1.0.0' });
    expect(links().map(([text]) => text)).toEqual(['Download →', 'All Releases']);
  });

  const answering = (status: number, body: string) => async () => new Response(body, { status });
  const failed = (reason: string) => ['Could not check for updates', reason];

  it.each([
    { name: 'a fetch that fails', fetcher: async () => Promise.reject(new TypeError('Failed to fetch')), shown: failed('The network could not be reached') },
    { name: 'a 404', fetcher: answering(404, '{"message":"Not Found"}'), shown: failed('GitHub answered 404') },
    { name: 'a 503', fetcher: answering(503, 'unavailable'), shown: failed('GitHub answered 503') },
    { name: 'a 200 that is not JSON', fetcher: answering(200, '<html>'), shown: failed('The answer could not be read') },
    { name: 'a 200 without tag_name', fetcher: answering(200, JSON.stringify({ html_url: RELEASE_PAGE })), shown: failed('The answer could not be read') },
    { name: 'a 200 naming a newer release', fetcher: answering(200, JSON.stringify({ tag_name: 'v0.5.0' })), shown: ['Update Available', expect.stringContaining('0.5.0 is now available')] },
    { name: 'a 200 naming this release', fetcher: answering(200, JSON.stringify({ tag_name: 'v0.4.4' })), shown: ['You are up to date!'] },
  ])('after $name says what came of the check', async ({ fetcher, shown }) => {
    vi.spyOn(console, 'error').mockImplementation(() => {});
    showPanel('0.4.4', new VersionChecker('http://127.0.0.1:9/latest', fetcher));
    await act(async () => fireEvent.click(checkButton()));
    const status = screen.getByRole('status');
    const lines = status.children.length > 0 ? [...status.children].map((line) => line.textContent) : [status.textContent];
    expect(lines.slice(0, shown.length)).toEqual(shown);
    expect(screen.getAllByRole('status')).toHaveLength(1);
    const failedCheck = shown[0] === 'Could not check for updates';
    expect(status.dataset.kind === 'failed').toBe(failedCheck);
    if (failedCheck) expect(status.className).toContain('text-amber-300');
  });

  it('replaces a failed check with the next one that succeeds', async () => {
    vi.spyOn(console, 'error').mockImplementation(() => {});
    const answers = [new Response('', { status: 503 }), new Response(JSON.stringify({ tag_name: 'v0.4.4' }), { status: 200 })];
    showPanel('0.4.4', new VersionChecker('http://127.0.0.1:9/latest', async () => answers.shift()!));
    await act(async () => fireEvent.click(checkButton()));
    expect(screen.getByRole('status').textContent).toBe('Could not check for updatesGitHub answered 503');
    await act(async () => fireEvent.click(checkButton()));
    expect(screen.getByRole('status').textContent).toBe('You are up to date!');
    expect(console.error).toHaveBeenCalledWith('[VersionChecker] GitHub API error:', 503);
  });
});
