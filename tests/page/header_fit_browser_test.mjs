// The header bar in Debian's Chromium across the widths the window allows (800, 1024 and 1280 px),
// the three font sizes of the appearance settings and languages with short and long words (en,
// ar, ja, de), with every badge present: version, companion, credits and the red "relay
// unreachable" badge, the longest the connection badge gets. In each case the header stays one
// row, nothing in it overflows its box or the window, and the title is either whole or replaced
// by the mark that carries its name. The badge goes back to normal on the next answer. Pictures
// land in BUILD_DIR/screenshots/page/ (names starting with "37").
//
// Usage: node tests/page/header_fit_browser_test.mjs [BUILD_DIR]   (or LOOMI_BUILD_DIR; default build/)
import { after, before, describe, it } from 'node:test';
import assert from 'node:assert/strict';
import { join } from 'node:path';
import { servePage, shotsDir } from './browser_support.mjs';
import { coreStandIn, FIRST_RUN_DONE } from './page_fixtures.mjs';

const WIDTHS = [800, 1024, 1280];
const FONT_SIZES = ['small', 'medium', 'large'];
const LANGUAGES = ['en', 'ar', 'ja', 'de'];
// Pictures of the whole window for these; the rest of the table is checked without one.
const PICTURED = { 800: 600, 1280: 800 };
const DOWN = 'All inference endpoints failed: All endpoints exhausted: http://127.0.0.1:9/production: Could not connect to server';

let served;

before(async () => {
  served = await servePage();
});

after(() => served?.close());

const setup = (language, fontSize) =>
  coreStandIn({
    storage: { ...FIRST_RUN_DONE, quorvex_ui_language: language, quorvex_font_size: fontSize },
    secrets: { quorvex_api_key: 'qvx_live_demo1234' },
    companion: { name: 'Pip', species: 'axolotl', shiny: true, sprite: '   /\\_/\\    \n  ( o.o )   \n   > ^ <    ' },
    query: { streamed: { reply: 'A short reply.', pauseMs: 5, pieceLength: 60 } },
  });

/** Sends `text`, waits for `outcome` to show and for the chat to take prompts again. */
async function send(page, text, outcome) {
  const composer = page.locator('#composer');
  await composer.fill(text);
  await composer.press('Enter');
  await page.locator(outcome).waitFor({ timeout: 15000 });
  await page.locator('#composer:not([disabled])').waitFor();
}

/** From now on the relay's queries find no endpoint (or, with `down` false, are answered again). */
const relayDown = (page, down) =>
  page.evaluate(
    ({ down, failure }) => {
      const core = window.__LOOMI_INTERNALS__;
      window.__answeringInvoke ??= core.invoke;
      const answering = window.__answeringInvoke;
      core.invoke = down ? (command, args) => (command === 'quorvex_query' ? Promise.reject(failure) : answering(command, args)) : answering;
    },
    { down, failure: DOWN },
  );

/** Two frames: the header has taken its fitting steps after a resize. */
const settle = (page) => page.evaluate(() => new Promise((done) => requestAnimationFrame(() => requestAnimationFrame(done))));

/** What is wrong with the header as drawn: a list of findings, empty when all is well. */
const headerFindings = (page) =>
  page.locator('header').evaluate((header) => {
    const findings = [];
    const name = (element) =>
      `${element.tagName.toLowerCase()}${element.dataset.testid ? `[${element.dataset.testid}]` : ''}.${[...element.classList].slice(0, 2).join('.')} "${element.textContent.trim().slice(0, 30)}"`;
    // Drawn, and not the visually hidden label that only assistive technology reads.
    const drawn = (element) => {
      for (let at = element; at && at !== header; at = at.parentElement) {
        const style = getComputedStyle(at);
        if (style.display === 'none' || style.visibility === 'hidden' || style.clip !== 'auto') return false;
      }
      const box = element.getBoundingClientRect();
      return box.width > 0 && box.height > 0;
    };
    const elements = [header, ...header.querySelectorAll('*')].filter(drawn);
    for (const element of elements) {
      const box = element.getBoundingClientRect();
      if (box.left < -0.5 || box.right > innerWidth + 0.5) findings.push(`${name(element)} lies outside the window (${Math.round(box.left)}..${Math.round(box.right)})`);
      if (getComputedStyle(element).display !== 'inline' && element.scrollWidth > element.clientWidth + 1) {
        findings.push(`${name(element)} overflows (${element.scrollWidth} > ${element.clientWidth})`);
      }
    }
    // One row: every item of both sides centred on the same line, the two sides apart.
    const [start, end] = header.children;
    const items = [...start.children, ...end.children].filter(drawn);
    const centres = items.map((item) => {
      const box = item.getBoundingClientRect();
      return box.top + box.height / 2;
    });
    if (Math.max(...centres) - Math.min(...centres) > 4) findings.push(`items on more than one line (centres ${centres.map(Math.round).join(', ')})`);
    const [a, b] = [start.getBoundingClientRect(), end.getBoundingClientRect()];
    if (Math.min(a.right, b.right) - Math.max(a.left, b.left) > 0.5) findings.push('the two sides overlap');

    const title = header.querySelector('[data-testid=app-title]');
    const form = title?.dataset.form;
    if (form === 'full') {
      if (title.textContent !== 'Nimbo Zorbi Coding') findings.push(`title reads "${title.textContent}"`);
      if (title.scrollWidth > title.clientWidth) findings.push(`title cut (${title.scrollWidth} > ${title.clientWidth})`);
    } else if (form === 'mark') {
      if (title.getAttribute('role') !== 'img' || title.getAttribute('aria-label') !== 'Nimbo Zorbi Coding') findings.push('the mark has lost its name');
    } else findings.push('no title');
    const badges = ['app-version', 'connection-badge', 'credits-badge', 'companion-badge'].filter((id) => !header.querySelector(`[data-testid=${id}]`));
    if (badges.length > 0) findings.push(`missing ${badges.join(', ')}`);
    if (header.querySelectorAll('button.header-button').length !== 5) findings.push('a header button is missing');
    return { findings, form, height: Math.round(header.getBoundingClientRect().height) };
  });

describe('the header bar fits at every width, font size and language', () => {
  for (const language of LANGUAGES) {
    for (const fontSize of FONT_SIZES) {
      it(`${language}, ${fontSize} font: one row, nothing cut, at ${WIDTHS.join(', ')} px`, async () => {
        const { context, page, problems } = await served.startBrowser(served.freshProfile(), setup(language, fontSize));
        try {
          await page.setViewportSize({ width: 1280, height: 800 });
          await page.locator('[data-screen=welcome] button.button-glow').click();
          await page.locator('header').waitFor();
          await page.getByTestId('companion-badge').waitFor();
          await send(page, 'Hello there', '[data-testid=credits-badge]');

          // The widest state: credits known, then the relay lost.
          await relayDown(page, true);
          await send(page, 'Once more', '[data-testid=connection-badge][data-reachable=false]');

          const forms = [];
          for (const width of WIDTHS) {
            const height = PICTURED[width] ?? 700;
            await page.setViewportSize({ width, height });
            await settle(page);
            const { findings, form, height: headerHeight } = await headerFindings(page);
            assert.deepEqual(findings, [], `${width} px`);
            assert.ok(headerHeight <= 64, `${width} px: header one row high (${headerHeight}px)`);
            forms.push(form);
            if (PICTURED[width] && fontSize !== 'small' && (language === 'en' || language === 'ar')) {
              await page.mouse.move(1, 1);
              await page.evaluate(() => document.fonts.ready);
              await page.screenshot({ path: join(shotsDir, `37-header-${width}x${height}-${fontSize}-${language}.png`), animations: 'disabled' });
            }
          }
          // The title gives way only where it must: it is whole at the widest window.
          if (fontSize !== 'large') assert.equal(forms.at(-1), 'full', 'the whole title at 1280 px');

          // The next answer brings the normal badge back.
          await relayDown(page, false);
          await send(page, 'And again', '[data-testid=connection-badge][data-reachable=true]');
          assert.equal(await page.getByTestId('connection-badge').textContent(), 'Quorvex API');
          assert.deepEqual(problems, []);
        } finally {
          await context.close();
        }
      });
    }
  }
});
