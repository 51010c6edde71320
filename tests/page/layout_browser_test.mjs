// The page's layout as a new user meets it, in Debian's Chromium at the smallest window the
// application allows (800×600) and at 1200×800: the header is one row, the first-run screens
// start at their top with their main button on screen, the settings open inside the window over
// the chat, and a long reply below the visible part is offered with "↓ New messages". Screenshots of each
// land in BUILD_DIR/screenshots/page/ (names starting with "3").
//
// Usage: node tests/page/layout_browser_test.mjs [BUILD_DIR]   (or LOOMI_BUILD_DIR; default build/)
import { after, before, describe, it } from 'node:test';
import assert from 'node:assert/strict';
import { readFileSync } from 'node:fs';
import { dirname, join } from 'node:path';
import { fileURLToPath } from 'node:url';
import { servePage, shotsDir } from './browser_support.mjs';
import { DEMO_REPLY } from './demo_reply.mjs';
import { coreStandIn, FIRST_RUN_DONE } from './page_fixtures.mjs';

const locales = join(dirname(fileURLToPath(import.meta.url)), '..', '..', 'frontend', 'src', 'locales');
const wordsOf = (language) => JSON.parse(readFileSync(join(locales, `${language}.json`), 'utf8'));

const SMALL = { width: 800, height: 600 };
const LARGE = { width: 1200, height: 800 };

let served;

before(async () => {
  served = await servePage();
});

after(() => served?.close());

async function open(viewport, setup) {
  const session = await served.startBrowser(served.freshProfile(), setup);
  await session.page.setViewportSize(viewport);
  return session;
}

/** A picture at rest: no pointer over anything, no focus ring, fonts loaded. */
async function picture(page, name) {
  await page.mouse.move(1, 1);
  await page.evaluate(() => document.activeElement?.blur?.());
  await page.evaluate(() => document.fonts.ready);
  await page.screenshot({ path: join(shotsDir, `${name}.png`), animations: 'disabled' });
}

/** Where an element is drawn, and whether all of it is inside the window. */
async function placement(locator) {
  return locator.evaluate((element) => {
    const box = element.getBoundingClientRect();
    return {
      top: Math.round(box.top),
      bottom: Math.round(box.bottom),
      inside: box.top >= 0 && box.left >= 0 && box.bottom <= innerHeight && box.right <= innerWidth,
    };
  });
}

/** The document itself never scrolls: each screen scrolls inside its own box, if at all. */
const documentScroll = (page) =>
  page.evaluate(() => ({
    top: document.scrollingElement.scrollTop,
    overflow: document.scrollingElement.scrollHeight - innerHeight,
  }));

/** How the header's items sit: their vertical centres, and whether anything is pushed out. */
const headerRows = (page) =>
  page.locator('header').evaluate((header) => {
    const items = [...header.querySelectorAll('button, select, [data-testid], .header-title')].filter(
      (element) => element.getBoundingClientRect().width > 0,
    );
    const centres = items.map((element) => {
      const box = element.getBoundingClientRect();
      return Math.round(box.top + box.height / 2);
    });
    return {
      height: Math.round(header.getBoundingClientRect().height),
      spread: Math.max(...centres) - Math.min(...centres),
      items: items.length,
      overflowing: header.scrollWidth > header.clientWidth + 1,
    };
  });

const FIRST_RUN = [
  { language: 'en', continueName: '🇺🇸 Continue', card: /English/ },
  { language: 'ar', continueName: '🇸🇦 متابعة', card: /العربية/ },
];

describe('the page at the smallest and a common window size', () => {
  for (const { language, continueName, card } of FIRST_RUN) {
    it(`starts each first-run screen at its top with its main button on screen at 800×600 (${language})`, async () => {
      const { context, page, problems } = await open(SMALL, coreStandIn({ storage: { quorvex_ui_language: language } }));
      try {
        const words = wordsOf(language);
        const accept = page.getByRole('button', { name: words['privacy.accept'] });
        await accept.waitFor();
        assert.equal((await placement(accept)).inside, true, 'consent button on screen');
        assert.equal((await placement(page.getByRole('heading', { name: words['privacy.title'] }))).inside, true);
        await page.getByRole('button', { name: words['privacy.showDetails'] }).click();
        assert.equal((await placement(accept)).inside, true, 'consent button on screen with the details open');
        assert.deepEqual(await documentScroll(page), { top: 0, overflow: 0 });
        await picture(page, `30-privacy-800x600-${language}`);
        await accept.click();

        const screen = page.locator('[data-screen=language]');
        await screen.waitFor();
        const badgeTop = await screen.locator('[aria-hidden=true]').first().evaluate((badge) => badge.getBoundingClientRect().top);
        assert.ok(badgeTop >= 0, `the badge starts on screen (top ${badgeTop})`);
        assert.equal(await screen.evaluate((element) => element.scrollTop), 0);
        const chosen = page.getByRole('option', { name: card });
        await chosen.scrollIntoViewIfNeeded();
        await chosen.click();
        const proceed = page.getByRole('button', { name: continueName });
        assert.equal((await placement(proceed)).inside, true, 'Continue on screen');
        // The ✓ badge sits at the end of the page's lines, whichever way the card's own text runs.
        const side = await chosen.locator('[data-testid=chosen-badge]').evaluate((badge) => {
          const box = badge.getBoundingClientRect();
          const cardBox = badge.parentElement.getBoundingClientRect();
          return box.left - cardBox.left < cardBox.right - box.right ? 'left' : 'right';
        });
        assert.equal(side, language === 'ar' ? 'left' : 'right');
        assert.deepEqual(await documentScroll(page), { top: 0, overflow: 0 });
        await picture(page, `31-language-800x600-${language}`);
        await proceed.click();

        const start = page.locator('[data-screen=welcome] button.button-glow');
        await start.waitFor();
        assert.equal((await placement(start)).inside, true, 'Start Chatting on screen');
        assert.equal((await placement(page.locator('[data-screen=welcome] h1'))).inside, true);
        assert.deepEqual(await documentScroll(page), { top: 0, overflow: 0 });
        await picture(page, `32-welcome-800x600-${language}`);
        assert.deepEqual(problems, []);
      } finally {
        await context.close();
      }
    });
  }

  const MAIN = coreStandIn({
    storage: FIRST_RUN_DONE,
    secrets: { quorvex_api_key: 'qvx_live_demo1234' },
    companion: { name: 'Pip', species: 'axolotl', shiny: true, sprite: '            \n   /\\_/\\    \n  ( o.o )   \n   > ^ <    \n  (_____)   ' },
    query: { streamed: { reply: `${DEMO_REPLY}\n\n${DEMO_REPLY}`, pauseMs: 40, pieceLength: 40 } },
  });

  for (const [viewport, language] of [
    [SMALL, 'en'],
    [LARGE, 'en'],
    [SMALL, 'ar'],
    [LARGE, 'ar'],
  ]) {
    const size = `${viewport.width}x${viewport.height}`;
    it(`keeps the header one row at ${size} (${language}), also with credits, and the chat as it was under the settings`, async () => {
      const { context, page, problems } = await open(viewport, MAIN);
      try {
        if (language !== 'en') await page.evaluate((code) => localStorage.setItem('quorvex_ui_language', code), language);
        if (language !== 'en') await page.reload();
        await page.locator('[data-screen=welcome] button.button-glow').click();
        await page.locator('header').waitFor();
        await page.getByTestId('companion-badge').waitFor();
        await page.locator('#composer').fill('Hello there');
        await page.locator('#composer').press('Enter');
        await page.getByTestId('credits-badge').waitFor();
        await page.waitForFunction(() => document.querySelectorAll('[data-feedback="up"]').length === 1, null, { timeout: 30000 });

        const rows = await headerRows(page);
        assert.ok(rows.items >= 10, `header items drawn: ${rows.items}`);
        assert.ok(rows.spread <= 4, `header items on one line (centres ${rows.spread}px apart)`);
        assert.ok(rows.height <= 60, `header one row high (${rows.height}px)`);
        assert.equal(rows.overflowing, false, 'nothing pushed out of the header');
        await picture(page, `33-main-${size}-${language}`);

        // The settings open over the chat, which keeps its size; the dialog fits the window.
        const listBefore = await page.getByTestId('message-list').evaluate((list) => list.getBoundingClientRect().height);
        await page.locator('header button[aria-pressed]').last().click();
        const drawer = page.getByTestId('settings-drawer');
        await drawer.waitFor();
        const listHeight = await page.getByTestId('message-list').evaluate((list) => list.getBoundingClientRect().height);
        assert.equal(listHeight, listBefore, 'the chat keeps its height under the settings');
        assert.equal((await placement(drawer)).inside, true, 'the settings inside the window');
        await picture(page, `34-settings-${size}-${language}`);
        await page.keyboard.press('Escape');
        await drawer.waitFor({ state: 'detached' });

        await page.locator('header button[aria-pressed]').first().click();
        await page.getByTestId('history-sidebar').waitFor();
        await picture(page, `35-history-${size}-${language}`);
        await page.keyboard.press('Escape');
        await page.getByTestId('history-sidebar').waitFor({ state: 'detached' });
        assert.deepEqual(problems, []);
      } finally {
        await context.close();
      }
    });
  }

  it('brings a sent message into view and offers the rest of a long reply with "↓ New messages"', async () => {
    const { context, page, problems } = await open(SMALL, MAIN);
    try {
      await page.locator('[data-screen=welcome] button.button-glow').click();
      const list = page.getByTestId('message-list');
      const composer = page.locator('#composer');
      for (const [index, prompt] of ['First question', 'Second question'].entries()) {
        await composer.fill(prompt);
        await composer.press('Enter');
        const sent = page.locator('article[data-role=user]').nth(index);
        await sent.waitFor();
        assert.equal(await sent.evaluate((article) => {
          const box = article.getBoundingClientRect();
          const view = article.closest('[data-testid=message-list]').getBoundingClientRect();
          return box.top >= view.top && box.bottom <= view.bottom;
        }), true, `"${prompt}" is in view once sent`);

        // The reply grows below the visible part; the list does not follow it to the end (the
        // browser may keep its first lines in view), and offers a way down instead.
        const offer = page.getByTestId('new-messages');
        await offer.waitFor({ timeout: 15000 });
        await page.waitForFunction((n) => document.querySelectorAll('[data-feedback="up"]').length === n, index + 1, { timeout: 30000 });
        const left = await list.evaluate((element) => element.scrollHeight - element.scrollTop - element.clientHeight);
        assert.ok(left > 600, `the list stayed above the end of the reply (${left}px below)`);
        assert.equal(await sent.evaluate((article) => {
          const box = article.getBoundingClientRect();
          const view = article.closest('[data-testid=message-list]').getBoundingClientRect();
          return box.bottom > view.top && box.top < view.bottom;
        }), true, `"${prompt}" is still on screen when the reply has arrived`);
        assert.equal(await offer.isVisible(), true);
        if (index === 1) await picture(page, '36-new-messages-800x600');
        await offer.click();
        await offer.waitFor({ state: 'detached' });
        const distance = await list.evaluate((element) => element.scrollHeight - element.scrollTop - element.clientHeight);
        assert.ok(distance <= 24, `at the end after "↓ New messages" (${distance}px left)`);
      }
      assert.deepEqual(problems, []);
    } finally {
      await context.close();
    }
  });
});
