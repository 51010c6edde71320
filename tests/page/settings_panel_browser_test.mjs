// The settings panel of the built page in Debian's Chromium, over a chat with a long reply, at the
// smallest window the application allows (800×600) and at 1280×800, in English and Arabic: a
// modal dialog as high as the window, its side list at the edge where lines start (the right in
// Arabic) with every section on screen, each section reachable and drawn inside the dialog, the
// keyboard kept inside it, Escape giving the focus back to the header's Settings button, and the
// chat behind with its scroll and composer text as they were. axe-core checks the open dialog.
// Screenshots of each size and language, and of every section at 1280×800 in English, land in
// BUILD_DIR/screenshots/page/ (names starting with "5").
//
// Usage: node tests/page/settings_panel_browser_test.mjs [BUILD_DIR]   (or LOOMI_BUILD_DIR; default build/)
import { after, before, describe, it } from 'node:test';
import assert from 'node:assert/strict';
import { readFileSync } from 'node:fs';
import { createRequire } from 'node:module';
import { join } from 'node:path';
import { repo, servePage, shotsDir } from './browser_support.mjs';
import { DEMO_REPLY } from './demo_reply.mjs';
import { coreStandIn, FIRST_RUN_DONE } from './page_fixtures.mjs';

const SMALL = { width: 800, height: 600 };
const LARGE = { width: 1280, height: 800 };
const SECTIONS = ['connection', 'localModels', 'jira', 'updates', 'appearance', 'history', 'diagnostics'];
const AXE = createRequire(join(repo, 'frontend', 'package.json')).resolve('axe-core/axe.min.js');

/** A language's dictionary, to find the page's parts by the words it shows. */
const wordsOf = (language) => JSON.parse(readFileSync(join(repo, 'frontend', 'src', 'locales', `${language}.json`), 'utf8'));

const CORE = (language) =>
  coreStandIn({
    storage: { ...FIRST_RUN_DONE, quorvex_ui_language: language },
    secrets: { quorvex_api_key: 'qvx_live_demo1234' },
    version: '0.4.4',
    query: { streamed: { reply: `${DEMO_REPLY}\n\n${DEMO_REPLY}`, pauseMs: 1, pieceLength: 400 } },
  });

let served;

before(async () => {
  served = await servePage();
});

after(() => served?.close());

/** A picture at rest: no pointer over anything, no focus ring, fonts loaded. */
async function picture(page, name) {
  await page.mouse.move(1, 1);
  await page.evaluate(() => document.activeElement?.blur?.());
  await page.evaluate(() => document.fonts.ready);
  await page.screenshot({ path: join(shotsDir, `${name}.png`), animations: 'disabled' });
}

/** The main view at `viewport` in `language`, with one prompt answered by a long reply and a draft in the composer. */
async function chatOpen(viewport, language) {
  const words = wordsOf(language);
  const session = await served.startBrowser(served.freshProfile(), CORE(language));
  const { page } = session;
  try {
    await page.setViewportSize(viewport);
    await page.getByRole('button', { name: words['welcome.startChatting'] }).click();
    const composer = page.locator('#composer');
    await composer.fill('What is a closure?');
    await composer.press('Enter');
    await page.waitForFunction(
      () => document.querySelectorAll('article[data-role=assistant]').length === 1 && !document.querySelector('[data-testid=streaming-cursor]'),
      null,
      { timeout: 30000 },
    );
    await composer.fill('A second question, half typed');
  } catch (error) {
    await session.context.close();
    throw error;
  }
  return { ...session, words };
}

/** Where an element is drawn. */
const box = (locator) =>
  locator.evaluate((element) => {
    const { top, bottom, left, right, width, height } = element.getBoundingClientRect();
    return { top, bottom, left, right, width, height, inside: top >= 0 && left >= 0 && bottom <= innerHeight && right <= innerWidth };
  });

/** The focused element's place: inside the dialog, or its description. */
const focusInside = (page) =>
  page.evaluate(() => {
    const active = document.activeElement;
    return document.querySelector('[role=dialog]')?.contains(active) ? 'inside' : `${active?.tagName} ${active?.getAttribute('aria-label') ?? active?.textContent?.slice(0, 30)}`;
  });

/** The accessibility rules axe-core finds broken inside the dialog, as "rule: target" lines. */
async function axeViolations(page) {
  await page.addScriptTag({ path: AXE });
  return page.evaluate(async () => {
    const result = await window.axe.run('[role=dialog]', { runOnly: { type: 'tag', values: ['wcag2a', 'wcag2aa', 'wcag21a', 'wcag21aa', 'best-practice'] } });
    return result.violations.flatMap((violation) => violation.nodes.map((node) => `${violation.id}: ${node.target.join(' ')}`));
  });
}

describe('the settings panel in a browser', () => {
  for (const [viewport, language] of [
    [SMALL, 'en'],
    [LARGE, 'en'],
    [SMALL, 'ar'],
    [LARGE, 'ar'],
  ]) {
    const size = `${viewport.width}x${viewport.height}`;
    it(`opens as a dialog as high as the window at ${size} (${language}), walks by keyboard and leaves the chat as it was`, async () => {
      const { context, page, problems, words } = await chatOpen(viewport, language);
      try {
        const list = page.getByTestId('message-list');
        await list.evaluate((element) => (element.scrollTop = Math.floor(element.scrollHeight / 3)));
        const scrolled = await list.evaluate((element) => element.scrollTop);
        assert.ok(scrolled > 0, 'the chat scrolls');

        const settings = page.getByRole('banner').getByRole('button', { name: words['header.settings'] });
        await settings.focus();
        await page.keyboard.press('Enter');
        const dialog = page.getByRole('dialog', { name: words['settingsPanel.title'] });
        await dialog.waitFor();
        assert.equal(await dialog.getAttribute('aria-modal'), 'true');
        assert.equal(await dialog.getAttribute('data-testid'), 'settings-drawer');

        // As high as the window less a small margin, all of it on screen.
        const frame = await box(dialog);
        assert.equal(frame.inside, true, `dialog on screen: ${JSON.stringify(frame)}`);
        assert.ok(frame.height >= viewport.height - 64, `dialog ${frame.height}px high in a ${viewport.height}px window`);

        // The side list at the edge where lines start, every section on screen.
        const tabs = dialog.getByRole('tab');
        assert.equal(await tabs.count(), SECTIONS.length);
        for (const [index, section] of SECTIONS.entries()) {
          const tab = tabs.nth(index);
          assert.ok((await tab.textContent()).endsWith(words[`settingsPanel.${section}`]), `tab ${index} reads ${words[`settingsPanel.${section}`]}`);
          assert.equal((await box(tab)).inside, true, `${section} tab on screen`);
        }
        const side = await box(dialog.getByRole('tablist'));
        const body = await box(dialog.getByTestId('settings-body'));
        if (language === 'ar') assert.ok(side.left >= body.right - 1, 'the list on the right in Arabic');
        else assert.ok(side.right <= body.left + 1, 'the list on the left');

        // The focus is on the chosen section; the arrows choose another.
        assert.equal(await page.evaluate(() => document.activeElement?.getAttribute('role')), 'tab');
        assert.equal(await page.evaluate(() => document.activeElement?.getAttribute('aria-selected')), 'true');
        assert.equal(await dialog.getByTestId('settings-section-title').textContent(), words['settingsPanel.connection']);
        await picture(page, `50-settings-${size}-${language}`);

        // The connection section: both keys and the credits, drawn inside the dialog.
        const shown = dialog.getByRole('tabpanel');
        for (const part of [shown.getByRole('region', { name: 'Quorvex API' }), shown.getByRole('region', { name: words['settings.claudeSection'] }), shown.locator('#usage-heading')]) {
          await part.scrollIntoViewIfNeeded();
          const where = await box(part);
          assert.ok(where.left >= frame.left && where.right <= frame.right && where.top >= frame.top - 1 && where.bottom <= frame.bottom + 1, `part inside the dialog: ${JSON.stringify(where)}`);
        }
        await dialog.getByRole('tab', { selected: true }).focus();

        await page.keyboard.press('ArrowDown');
        assert.equal(await dialog.getByRole('tab', { selected: true }).textContent().then((text) => text.endsWith(words['settingsPanel.localModels'])), true);
        await shown.getByRole('checkbox').waitFor();
        await page.keyboard.press('End');
        assert.equal(await dialog.getByTestId('settings-section-title').textContent(), words['settingsPanel.diagnostics']);
        await page.keyboard.press('Home');
        assert.equal(await dialog.getByTestId('settings-section-title').textContent(), words['settingsPanel.connection']);

        // Tab and Shift+Tab go round inside the dialog.
        for (let step = 0; step < 14; step += 1) {
          await page.keyboard.press('Tab');
          assert.equal(await focusInside(page), 'inside', `after ${step + 1} Tab`);
        }
        for (let step = 0; step < 14; step += 1) {
          await page.keyboard.press('Shift+Tab');
          assert.equal(await focusInside(page), 'inside', `after ${step + 1} Shift+Tab`);
        }

        // The page behind cannot be clicked while the dialog is open.
        const hit = await page.evaluate(() => {
          const header = document.querySelector('header').getBoundingClientRect();
          return document.elementFromPoint(header.left + 10, header.top + 10)?.closest('header') === null;
        });
        assert.equal(hit, true, 'the header is behind the backdrop');

        assert.deepEqual(await axeViolations(page), []);

        await page.keyboard.press('Escape');
        await dialog.waitFor({ state: 'detached' });
        assert.equal(await settings.evaluate((button) => button === document.activeElement), true, 'focus back on Settings');
        assert.equal(await settings.getAttribute('aria-pressed'), 'false');
        assert.equal(await list.evaluate((element) => element.scrollTop), scrolled, 'the chat keeps its scroll');
        assert.equal(await page.locator('#composer').inputValue(), 'A second question, half typed');
        assert.deepEqual(problems, []);
      } finally {
        await context.close();
      }
    });
  }

  it('draws every section inside the dialog at 1280×800 and 800×600 (English)', async () => {
    const { context, page, problems, words } = await chatOpen(LARGE, 'en');
    try {
      await page.getByRole('banner').getByRole('button', { name: words['header.settings'] }).click();
      const dialog = page.getByRole('dialog', { name: words['settingsPanel.title'] });
      for (const viewport of [LARGE, SMALL]) {
        await page.setViewportSize(viewport);
        const frame = await box(dialog);
        for (const [index, section] of SECTIONS.entries()) {
          await dialog.getByRole('tab', { name: words[`settingsPanel.${section}`] }).click();
          const shown = dialog.getByRole('tabpanel', { name: words[`settingsPanel.${section}`] });
          await shown.waitFor();
          // Nothing wider than the dialog, and the section's top on screen.
          const width = await shown.evaluate((element) => element.scrollWidth - element.clientWidth);
          assert.ok(width <= 0, `${section} fits its width (${width}px over)`);
          const where = await box(shown);
          assert.ok(where.top >= frame.top && where.left >= frame.left && where.right <= frame.right, `${section} inside the dialog`);
          if (viewport === LARGE) await picture(page, `51-settings-${index + 1}-${section}`);
        }
      }
      assert.deepEqual(problems, []);
    } finally {
      await context.close();
    }
  });
});
