// The share dialog, the settings' appearance and updates sections and the debug log viewer
// of the built page in Debian's Chromium, against a stand-in core injected into the page: copying
// puts the conversation on the real clipboard, the two downloads produce files with the right
// names and contents, and each screen is photographed (names starting with "4") to check it
// against the palette.
//
// Usage: node tests/page/share_browser_test.mjs [BUILD_DIR]   (or LOOMI_BUILD_DIR; default build/)
import { after, before, describe, it } from 'node:test';
import assert from 'node:assert/strict';
import { readFile } from 'node:fs/promises';
import { readFileSync } from 'node:fs';
import { join } from 'node:path';
import { repo, servePage, shoot } from './browser_support.mjs';
import { coreStandIn, FIRST_RUN_DONE } from './page_fixtures.mjs';

let served;

before(async () => {
  served = await servePage();
});

after(() => served?.close());

const REPLY = 'A closure keeps the variables of the scope it was made in:\n\n```js\nconst add = (a) => (b) => a + b;\n```';

/** A language's dictionary, to find the page's buttons by the words it shows. */
const wordsOf = (language) => JSON.parse(readFileSync(join(repo, 'frontend', 'src', 'locales', `${language}.json`), 'utf8'));

const CORE_SETUP = {
  storage: FIRST_RUN_DONE,
  secrets: { quorvex_api_key: 'qvx_live_demo1234' },
  version: '0.0.9',
  query: { streamed: { reply: REPLY, pauseMs: 1 } },
};
const CORE = coreStandIn(CORE_SETUP);

/** The main view with one prompt sent and its reply streamed in full; `storage` adds to the first run's. */
async function chatWithOneReply(storage = {}) {
  const core = Object.keys(storage).length === 0 ? CORE : coreStandIn({ ...CORE_SETUP, storage: { ...FIRST_RUN_DONE, ...storage } });
  const words = wordsOf(storage.quorvex_ui_language ?? 'en');
  const session = await served.startBrowser(served.freshProfile(), core);
  const { page, context } = session;
  await context.grantPermissions(['clipboard-read', 'clipboard-write'], { origin: served.origin });
  await page.getByRole('button', { name: words['welcome.startChatting'] }).click();
  const composer = page.getByPlaceholder(words['input.placeholderConnected']);
  await composer.fill('What is a closure?');
  await composer.press('Enter');
  await page.waitForFunction(() => document.querySelectorAll('[data-feedback="up"]').length === 1);
  return session;
}

/** The words of the two copy buttons, in their order. */
const copyLabels = (dialog) => dialog.locator('button[data-copy-form]').allTextContents();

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
      const copyMarkdown = dialog.getByRole('button', { name: '📝 Copy as Markdown' });
      await copyText.click();
      // The pressed button carries the mark; the other keeps its words.
      await dialog.getByRole('button', { name: '✓ Copied!' }).waitFor();
      assert.deepEqual(await copyLabels(dialog), ['✓ Copied!', '📝 Copy as Markdown']);
      assert.equal(await page.evaluate(() => navigator.clipboard.readText()), `[You]\nWhat is a closure?\n\n[AI]\n${REPLY}`);
      await shoot(page, '41-share-copied');
      // The mark goes after its two seconds; copying as markdown puts it on that button.
      await copyText.waitFor({ timeout: 5000 });
      await copyMarkdown.click();
      await dialog.getByRole('button', { name: '✓ Copied!' }).waitFor();
      assert.deepEqual(await copyLabels(dialog), ['📋 Copy as Text', '✓ Copied!']);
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
      // The core tells where the file went; the dialog says so under its buttons.
      await page.evaluate((fileName) => window.__emit('download-finished', { fileName }), md.name);
      const notice = dialog.getByTestId('download-outcome');
      await notice.waitFor();
      assert.equal(await notice.textContent(), `✓ Saved in Downloads as ${md.name}`);

      // Neither the actions nor a click on the backdrop close it; its ✕ does.
      await page.mouse.click(5, 400);
      assert.equal(await dialog.count(), 1);
      await dialog.getByRole('button', { name: 'Close' }).click();
      assert.equal(await dialog.count(), 0);
      assert.deepEqual(problems, []);
    } finally {
      await context.close();
    }
  });

  it('in Arabic, marks the pressed copy button in its own words and tells where a download went, the file name kept left to right', async () => {
    const { context, page, problems } = await chatWithOneReply({ quorvex_ui_language: 'ar' });
    try {
      await page.getByRole('button', { name: /مشاركة/ }).click();
      const dialog = page.getByRole('dialog');
      await dialog.locator('button[data-copy-form]').first().waitFor();
      assert.equal(await page.evaluate(() => document.documentElement.dir), 'rtl');
      for (const [form, place] of [['markdown', 1], ['text', 0]]) {
        await dialog.locator(`button[data-copy-form="${form}"]`).click();
        const marked = dialog.locator('button[data-copied="copied"]');
        await marked.waitFor();
        assert.equal(await marked.getAttribute('data-copy-form'), form);
        const labels = await copyLabels(dialog);
        assert.equal(labels[place], '✓ تم النسخ!');
        assert.notEqual(labels[1 - place], '✓ تم النسخ!');
        // Read right to left: the sign first, at the right, and the words' "!" at their far (left) end.
        const [sign, words] = await marked.evaluate((button) =>
          [button.querySelector('span'), button.querySelector('bdi')].map((part) => part.getBoundingClientRect()),
        );
        assert.ok(sign.left > words.right - 1, 'the check mark stands to the right of the words');
        if (form === 'markdown') await shoot(page, '45-share-copied-arabic');
        await marked.waitFor({ state: 'detached', timeout: 5000 });
      }

      const file = await downloaded(page, dialog.getByRole('button', { name: /JSON/ }));
      await page.evaluate((fileName) => window.__emit('download-finished', { fileName }), file.name);
      const notice = dialog.getByTestId('download-outcome');
      await notice.waitFor();
      assert.equal(await notice.textContent(), `✓ حُفظ في التنزيلات باسم ${file.name}`);
      assert.deepEqual(await notice.getByTestId('download-file').evaluate((name) => [name.tagName, name.dir, getComputedStyle(name).direction]), ['BDI', 'ltr', 'ltr']);
      await shoot(page, '46-share-saved-arabic');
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
      await drawer.getByRole('tab', { name: 'Updates' }).click();
      await drawer.getByRole('button', { name: 'Check for Updates' }).click();
      await drawer.getByText('Critical Update Required').waitFor();
      assert.deepEqual(asked, { url: 'https://api.github.com/repos/quorvex/loomi/releases/latest', accept: 'application/vnd.github.v3+json' });
      await shoot(page, '42-settings-appearance-updates');

      await drawer.getByRole('tab', { name: 'Appearance' }).click();
      await drawer.getByRole('button', { name: 'Darker' }).click();
      await drawer.getByRole('button', { name: 'Large' }).click();
      const look = await page.evaluate(() => ({
        main: getComputedStyle(document.querySelector('[data-screen=main]')).backgroundColor,
        rem: getComputedStyle(document.documentElement).fontSize,
        stored: [localStorage.getItem('quorvex_theme'), localStorage.getItem('quorvex_font_size')],
      }));
      assert.deepEqual(look, { main: 'rgb(10, 8, 21)', rem: '17px', stored: ['darker', 'large'] });
      await shoot(page, '43-settings-darker-large');

      await drawer.getByRole('tab', { name: 'Diagnostics' }).click();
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
