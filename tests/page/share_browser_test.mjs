// The share dialog, the settings drawer's appearance and updates panels and the debug log viewer
// of the built page in Debian's Chromium, against a stand-in core injected into the page: copying
// puts the conversation on the real clipboard, the two downloads produce files with the right
// names and contents, and each screen is photographed (names starting with "4") to check it
// against the palette.
//
// Usage: node tests/page/share_browser_test.mjs [BUILD_DIR]   (or LOOMI_BUILD_DIR; default build/)
import { after, before, describe, it } from 'node:test';
import assert from 'node:assert/strict';
import { readFile } from 'node:fs/promises';
import { servePage, shoot } from './browser_support.mjs';
import { coreStandIn, FIRST_RUN_DONE } from './page_fixtures.mjs';

let served;

before(async () => {
  served = await servePage();
});

after(() => served?.close());

const REPLY = 'A closure keeps the variables of the scope it was made in:\n\n```js\nconst add = (a) => (b) => a + b;\n```';

const CORE = coreStandIn({
  storage: FIRST_RUN_DONE,
  secrets: { quorvex_api_key: 'qvx_live_demo1234' },
  version: '0.0.9',
  query: { streamed: { reply: REPLY, pauseMs: 1 } },
});

/** The main view with one prompt sent and its reply streamed in full. */
async function chatWithOneReply() {
  const session = await served.startBrowser(served.freshProfile(), CORE);
  const { page, context } = session;
  await context.grantPermissions(['clipboard-read', 'clipboard-write'], { origin: served.origin });
  await page.getByRole('button', { name: 'Start Chatting' }).click();
  const composer = page.getByPlaceholder('Ask anything...');
  await composer.fill('What is a closure?');
  await composer.press('Enter');
  await page.waitForFunction(() => document.querySelectorAll('[title="Helpful"]').length === 1);
  return session;
}

/** The file a click on `button` downloads: its suggested name and what it holds. */
async function downloaded(page, button) {
  const [download] = await Promise.all([page.waitForEvent('download'), button.click()]);
  return { name: download.suggestedFilename(), text: await readFile(await download.path(), 'utf8') };
}

describe('sharing and the settings panels in a browser, against a stand-in core', () => {
  it('copies the conversation to the clipboard and downloads it as JSON and markdown', async () => {
    const { context, page, problems } = await chatWithOneReply();
    try {
      await page.getByRole('button', { name: /Share/ }).click();
      const dialog = page.getByRole('dialog', { name: 'Share Conversation' });
      await dialog.getByText('2 messages').waitFor();
      await shoot(page, '40-share-dialog');

      const copyText = dialog.getByRole('button', { name: '📋 Copy as Text' });
      await copyText.click();
      await dialog.getByRole('button', { name: '✓ Copied!' }).waitFor();
      assert.equal(await page.evaluate(() => navigator.clipboard.readText()), `[You]\nWhat is a closure?\n\n[AI]\n${REPLY}`);
      await shoot(page, '41-share-copied');
      // The mark goes after its two seconds, and copying as markdown puts it on the first button again.
      await dialog.getByRole('button', { name: '📋 Copy as Text' }).waitFor({ timeout: 5000 });
      await dialog.getByRole('button', { name: '📝 Copy as Markdown' }).click();
      await dialog.getByRole('button', { name: '✓ Copied!' }).waitFor();
      assert.equal(await dialog.getByRole('button', { name: '📝 Copy as Markdown' }).count(), 1);
      const markdown = `**You**\n\nWhat is a closure?\n\n---\n\n**AI**\n\n${REPLY}`;
      assert.equal(await page.evaluate(() => navigator.clipboard.readText()), markdown);

      const json = await downloaded(page, dialog.getByRole('button', { name: '📦 Download JSON' }));
      assert.match(json.name, /^quorvex-chat-\d{13}\.json$/);
      const messages = JSON.parse(json.text);
      assert.deepEqual(messages.map((message) => Object.keys(message)), [
        ['role', 'content'],
        ['role', 'content', 'queryId', 'streaming'],
      ]);
      assert.deepEqual(messages.map(({ role, content, streaming }) => [role, content, streaming]), [
        ['user', 'What is a closure?', undefined],
        ['assistant', REPLY, false],
      ]);
      assert.equal(json.text, JSON.stringify(messages, null, 2));

      const md = await downloaded(page, dialog.getByRole('button', { name: '📄 Download Markdown' }));
      assert.match(md.name, /^quorvex-chat-\d{13}\.md$/);
      assert.equal(md.text, markdown);

      // Neither the actions nor a click on the backdrop close it; its ✕ does.
      await page.mouse.click(5, 400);
      assert.equal(await dialog.count(), 1);
      await dialog.getByRole('button', { name: '✕' }).click();
      assert.equal(await dialog.count(), 0);
      assert.deepEqual(problems, []);
    } finally {
      await context.close();
    }
  });

  it('shows the appearance, updates and debug log screens, with an urgent notice for an old version', async () => {
    const { context, page, problems } = await chatWithOneReply();
    try {
      // The release comes from a fulfilled route: nothing leaves the machine.
      let asked = null;
      await page.route('https://api.github.com/**', (route) => {
        asked = { url: route.request().url(), accept: route.request().headers().accept };
        return route.fulfill({
          status: 200,
          headers: { 'access-control-allow-origin': '*', 'content-type': 'application/json' },
          body: JSON.stringify({ tag_name: 'v0.5.0', html_url: 'https://github.com/quorvex/loomi/releases/tag/v0.5.0' }),
        });
      });
      await page.getByRole('button', { name: /Settings/ }).click();
      const drawer = page.getByTestId('settings-drawer');
      assert.equal(await page.evaluate(() => getComputedStyle(document.body).backgroundColor), 'rgb(26, 16, 53)');
      await drawer.getByRole('button', { name: 'Check for Updates' }).click();
      await drawer.getByText('Critical Update Required').waitFor();
      assert.deepEqual(asked, { url: 'https://api.github.com/repos/quorvex/loomi/releases/latest', accept: 'application/vnd.github.v3+json' });
      await shoot(page, '42-settings-appearance-updates');

      await drawer.getByRole('button', { name: 'Darker' }).click();
      await drawer.getByRole('button', { name: 'Large' }).click();
      const look = await page.evaluate(() => ({
        main: getComputedStyle(document.querySelector('[data-screen=main]')).backgroundColor,
        rem: getComputedStyle(document.documentElement).fontSize,
        stored: [localStorage.getItem('quorvex_theme'), localStorage.getItem('quorvex_font_size')],
      }));
      assert.deepEqual(look, { main: 'rgb(10, 8, 21)', rem: '17px', stored: ['darker', 'large'] });
      await shoot(page, '43-settings-darker-large');

      await drawer.getByRole('button', { name: '🔍 Debug Logs' }).click();
      const viewer = page.getByRole('dialog', { name: 'Debug Logs' });
      await viewer.getByTestId('debug-entry').first().waitFor();
      await shoot(page, '44-debug-logs');
      await viewer.getByRole('combobox').selectOption({ label: 'Errors' });
      await viewer.getByText('No logs yet').waitFor();
      assert.deepEqual(problems, []);
    } finally {
      await context.close();
    }
  });
});
