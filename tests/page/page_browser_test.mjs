// The built page in a real browser (Debian's Chromium), as a plain web page without the desktop
// core: the first-run screens, a restart with the same storage, right-to-left languages and the
// language search. Screenshots of every screen land in BUILD_DIR/screenshots/page/.
//
// Usage: node tests/page/page_browser_test.mjs [BUILD_DIR]   (or LOOMI_BUILD_DIR; default build/)
import { after, before, describe, it } from 'node:test';
import assert from 'node:assert/strict';
import { servePage, shoot } from './browser_support.mjs';
import { FIRST_RUN_DONE } from './page_fixtures.mjs';

let served;
let freshProfile;
let startBrowser;

before(async () => {
  served = await servePage();
  ({ freshProfile, startBrowser } = served);
});

after(() => served?.close());

const heading = (page, name) => page.getByRole('heading', { name, exact: true });

async function acceptPrivacy(page) {
  await heading(page, 'Your Privacy Matters').waitFor();
  await page.getByRole('button', { name: 'I Understand — Continue' }).click();
  await heading(page, 'Choose Your Language').waitFor();
}

describe('the page in a browser without the desktop core', () => {
  it('walks consent, language and welcome on the first start, and shows only welcome after a restart', async () => {
    const profile = freshProfile();
    let { context, page, problems } = await startBrowser(profile);
    try {
      await heading(page, 'Your Privacy Matters').waitFor();
      assert.equal(await page.title(), 'Nimbo Zorbi Coding');
      await shoot(page, '01-privacy-consent');
      await page.getByRole('button', { name: '▼ Show full details' }).click();
      await page.getByRole('button', { name: '▲ Hide details' }).waitFor();
      await shoot(page, '02-privacy-details');
      await page.getByRole('button', { name: 'I Understand — Continue' }).click();

      await heading(page, 'Choose Your Language').waitFor();
      assert.equal(await page.getByRole('option').count(), 34);
      assert.equal(await page.getByRole('button', { name: 'Select a language to continue' }).isDisabled(), true);
      await shoot(page, '03-language');
      await page.getByRole('option', { name: /English/ }).click();
      await shoot(page, '04-language-chosen');
      await page.getByRole('button', { name: '🇺🇸 Continue' }).click();

      await heading(page, 'Nimbo Zorbi Coding').waitFor();
      await page.getByPlaceholder('Enter API Key').waitFor();
      await shoot(page, '05-welcome');
      const stored = await page.evaluate(() => ({ ...localStorage }));
      assert.deepEqual(stored, {
        quorvex_privacy_accepted: 'true',
        quorvex_language_selected: 'true',
        quorvex_ui_language: 'en',
      });
      // What the other browser tests and the benchmarks store to skip these screens is exactly this.
      assert.deepEqual(FIRST_RUN_DONE, stored);
      assert.deepEqual(problems, []);
      await context.close();

      ({ context, page, problems } = await startBrowser(profile));
      await heading(page, 'Nimbo Zorbi Coding').waitFor();
      await page.getByRole('button', { name: 'Start Chatting' }).waitFor();
      assert.equal(await heading(page, 'Your Privacy Matters').count(), 0);
      assert.equal(await heading(page, 'Choose Your Language').count(), 0);

      // Without a key, chatting starts with the connection panel open.
      await page.getByRole('button', { name: 'Start Chatting' }).click();
      await page.getByTestId('settings-drawer').waitFor();
      assert.equal(await page.getByTestId('connection-badge').textContent(), 'Not Connected');
      assert.equal(await page.getByTestId('app-version').count(), 0);
      await shoot(page, '06-main-settings');

      const field = page.getByPlaceholder(/^Quorvex API key/);
      await field.fill('qvx_live_demo');
      await field.press('Enter');
      await page
        .getByText(
          'API key validation failed: Error: validateKey is not available outside the Loomi runtime. Please launch the native app.',
        )
        .waitFor();
      // The settings are a dialog over the header: Escape closes them, and the focus is back on Settings.
      const settings = page.getByRole('banner').getByRole('button', { name: /Settings/ });
      await page.keyboard.press('Escape');
      assert.equal(await page.getByTestId('settings-drawer').count(), 0);
      assert.equal(await settings.getAttribute('aria-pressed'), 'false');
      assert.equal(await settings.evaluate((button) => button === document.activeElement), true);
      await shoot(page, '07-main-key-check-failed');
      // The key never reaches the page's storage; the appearance settings stored their two choices.
      const keys = await page.evaluate(() => Object.keys(localStorage).sort());
      assert.deepEqual(keys, [
        'quorvex_font_size',
        'quorvex_language_selected',
        'quorvex_privacy_accepted',
        'quorvex_theme',
        'quorvex_ui_language',
      ]);
      assert.deepEqual(problems, []);
    } finally {
      await context.close();
    }
  });

  it('writes Arabic right to left once it is chosen', async () => {
    const { context, page } = await startBrowser(freshProfile());
    try {
      await acceptPrivacy(page);
      await page.getByRole('option', { name: /العربية/ }).click();
      await page.getByRole('button', { name: '🇸🇦 متابعة' }).click();
      await page.getByText('هل تحتاج إلى مفتاح API؟').waitFor();
      const root = await page.evaluate(() => [document.documentElement.lang, document.documentElement.dir]);
      assert.deepEqual(root, ['ar', 'rtl']);
      await shoot(page, '08-welcome-arabic');
      await page.getByRole('button', { name: 'ابدأ المحادثة' }).click();
      await page.getByTestId('settings-drawer').waitFor();
      await shoot(page, '09-main-arabic');
    } finally {
      await context.close();
    }
  });

  it('lists both Portuguese entries when searching for "port"', async () => {
    const { context, page } = await startBrowser(freshProfile());
    try {
      await acceptPrivacy(page);
      const search = page.getByPlaceholder('Search languages...');
      assert.equal(await search.evaluate((element) => element === document.activeElement), true);
      await search.fill('port');
      const options = page.getByRole('option');
      await page.waitForFunction(() => document.querySelectorAll('[role=option]').length === 2);
      assert.deepEqual(await options.evaluateAll((cards) => cards.map((card) => card.dataset.code)), ['pt-BR', 'pt-PT']);
      await page.getByRole('option', { name: /Portugal/ }).click();
      await shoot(page, '10-language-search');
      await search.fill('xyz');
      await page.getByText('No languages found').waitFor();
    } finally {
      await context.close();
    }
  });
});
