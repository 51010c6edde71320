// Messages in both directions, in Debian's Chromium: in an Arabic page "C++" is drawn C, +, + in
// the user's bubble, a reply's heading and the history's titles; code in a prompt keeps its lines
// in the monospace font; the privacy notice is Arabic with its full stops at the ends of lines; a
// code block's Copy button is on screen and reached with Tab; after Stop the note is in view and
// the end of the list leaves room for "↓ New messages". Screenshots (names starting with "5") in
// BUILD_DIR/screenshots/page/, at 800×600 and 1280×800, in English and Arabic.
//
// Usage: node tests/page/directions_browser_test.mjs [BUILD_DIR]   (or LOOMI_BUILD_DIR; default build/)
import { after, before, describe, it } from 'node:test';
import assert from 'node:assert/strict';
import { readFileSync } from 'node:fs';
import { join } from 'node:path';
import { repo, servePage, shotsDir } from './browser_support.mjs';
import { coreStandIn, FIRST_RUN_DONE } from './page_fixtures.mjs';

const SIZES = [
  { width: 800, height: 600 },
  { width: 1280, height: 800 },
];
const dictionary = (language) => JSON.parse(readFileSync(join(repo, 'frontend', 'src', 'locales', `${language}.json`), 'utf8'));

const PROMPT = 'لماذا لا يعمل هذا في C++؟\n\n```cpp\nint main() {\n    return 0;\n}\n```\nشكرًا';
const REPLY = [
  '## ما الجديد في C++؟',
  ...Array.from({ length: 14 }, (_, index) => `الفقرة ${index + 1}: استخدم std::move مع الملف src/main.cpp عند الحاجة.`),
  '```cpp\nauto x = std::move(y);\n```',
].join('\n\n');
const THREAD = {
  id: 'thread-1765000000000-abc123',
  title: 'كيف أتعلم C++ و C#؟',
  messages: [{ role: 'user', content: 'كيف أتعلم C++ و C#؟' }],
  createdAt: 1765000000000,
  updatedAt: 1765000000000,
};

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

/** The x position of each character of the first "C++" inside `element`, left to right on screen. */
function lettersOf(locator) {
  return locator.evaluate((element) => {
    const walker = document.createTreeWalker(element, NodeFilter.SHOW_TEXT);
    for (let node = walker.nextNode(); node; node = walker.nextNode()) {
      const at = node.data.indexOf('C++');
      if (at < 0) continue;
      return [0, 1, 2].map((offset) => {
        const range = document.createRange();
        range.setStart(node, at + offset);
        range.setEnd(node, at + offset + 1);
        return range.getClientRects()[0].left;
      });
    }
    return null;
  });
}

const inOrder = (xs) => xs !== null && xs[0] < xs[1] && xs[1] < xs[2];

describe('messages in both directions', () => {
  for (const viewport of SIZES) {
    const size = `${viewport.width}x${viewport.height}`;

    it(`writes the privacy notice in the chosen language, its stops at the ends of lines (${size})`, async () => {
      for (const language of ['en', 'ar']) {
        const { context, page, problems } = await open(viewport, coreStandIn({ storage: { quorvex_ui_language: language } }));
        try {
          const screen = page.locator('[data-screen=privacy]');
          await screen.waitFor();
          await screen.locator('button[aria-expanded=false]').click();
          const words = dictionary(language);
          assert.equal(await page.getByRole('heading', { level: 1 }).textContent(), words['privacy.title']);
          const paragraphs = await screen.locator('p').evaluateAll((all) => all.map((p) => [getComputedStyle(p).direction, p.textContent]));
          for (const [direction, text] of paragraphs) assert.equal(direction, language === 'ar' ? 'rtl' : 'ltr', text);
          if (language === 'ar') assert.doesNotMatch(paragraphs.map(([, text]) => text).join(' '), /will|your|data is/i);
          await picture(page, `50-privacy-${size}-${language}`);
          assert.deepEqual(problems, []);
        } finally {
          await context.close();
        }
      }
    });

    it(`keeps "C++" in order and code in its lines in an Arabic chat, and shows the Copy button (${size})`, async () => {
      const { context, page, problems } = await open(
        viewport,
        coreStandIn({
          storage: { ...FIRST_RUN_DONE, quorvex_ui_language: 'ar' },
          secrets: { quorvex_api_key: 'qvx_live_demo1234' },
          history: [THREAD],
          query: { streamed: { reply: REPLY, pauseMs: 5, pieceLength: 80 } },
        }),
      );
      try {
        await page.locator('[data-screen=welcome] button.button-glow').click();
        const composer = page.locator('#composer');
        await composer.fill(PROMPT);
        await composer.press('Enter');
        const bubble = page.locator('article[data-role=user]');
        await bubble.waitFor();
        assert.ok(inOrder(await lettersOf(bubble)), 'C++ in the user bubble');
        const code = bubble.locator('pre');
        assert.deepEqual(await code.evaluate((pre) => [getComputedStyle(pre).direction, getComputedStyle(pre).fontFamily.includes('mono'), pre.textContent]), [
          'ltr',
          true,
          'int main() {\n    return 0;\n}',
        ]);

        await page.waitForFunction(() => document.querySelectorAll('[data-feedback="up"]').length === 1, null, { timeout: 30000 });
        const heading = page.locator('.assistant-bubble h2');
        assert.ok(inOrder(await lettersOf(heading)), 'C++ in the reply heading');

        const copy = page.locator('.code-block button').first();
        assert.equal(await copy.evaluate((button) => getComputedStyle(button).opacity), '1');
        assert.equal(await copy.textContent(), dictionary('ar')['render.copyCode']);
        let reached = false;
        for (let press = 0; press < 60 && !reached; press += 1) {
          await page.keyboard.press('Tab');
          reached = await copy.evaluate((button) => document.activeElement === button);
        }
        assert.ok(reached, 'the Copy button is reached with Tab');
        assert.notEqual(await copy.evaluate((button) => getComputedStyle(button).boxShadow), 'none', 'a focus ring shows');
        await page.screenshot({ path: join(shotsDir, `51-copy-focused-${size}-ar.png`) });
        await page.getByTestId('message-list').evaluate((list) => list.scrollTo(0, 0));
        await picture(page, `52-chat-${size}-ar`);

        await page.getByRole('button', { name: dictionary('ar')['header.history'] }).first().click();
        const row = page.getByTestId('history-sidebar').getByRole('button', { name: /كيف أتعلم/ });
        await row.waitFor();
        assert.ok(inOrder(await lettersOf(row)), 'C++ in the history title');
        await picture(page, `53-history-${size}-ar`);
        assert.deepEqual(problems, []);
      } finally {
        await context.close();
      }
    });

    it(`brings the note after Stop into view, and leaves room for "↓ New messages" at the end (${size})`, async () => {
      const { context, page, problems } = await open(
        viewport,
        coreStandIn({
          storage: FIRST_RUN_DONE,
          secrets: { quorvex_api_key: 'qvx_live_demo1234' },
          query: { streamed: { reply: REPLY.repeat(3), pauseMs: 60, pieceLength: 30 } },
          cancel: () => {},
        }),
      );
      try {
        await page.locator('[data-screen=welcome] button.button-glow').click();
        const composer = page.locator('#composer');
        await composer.fill('Explain move semantics');
        await composer.press('Enter');
        const list = page.getByTestId('message-list');
        await page.getByTestId('new-messages').waitFor({ timeout: 15000 });
        await page.getByRole('button', { name: 'Stop', exact: true }).click();
        const note = page.locator('article[data-role=system]');
        await note.waitFor();
        await page.evaluate(() => new Promise((done) => requestAnimationFrame(() => requestAnimationFrame(done))));
        const inView = await note.evaluate((article) => {
          const box = article.getBoundingClientRect();
          const view = article.closest('[data-testid=message-list]').getBoundingClientRect();
          return box.top >= view.top && box.bottom <= view.bottom;
        });
        assert.equal(inView, true, 'the note is on screen after Stop');
        await picture(page, `54-stopped-${size}-en`);

        // The room after the last message is at least what the offer covers from the bottom.
        await list.evaluate((element) => element.scrollTo(0, element.scrollHeight - element.clientHeight - 200));
        await page.evaluate(() => window.dispatchEvent(new Event('resize')));
        const room = await list.evaluate((element) => {
          const last = [...element.querySelectorAll('article')].at(-1).getBoundingClientRect();
          const end = element.getBoundingClientRect().bottom + (element.scrollHeight - element.scrollTop - element.clientHeight);
          return end - last.bottom;
        });
        const offer = page.getByTestId('new-messages');
        await list.evaluate((element) => element.scrollTo(0, 0));
        // Any new content brings the offer; measure it where it stands.
        await composer.fill('And copy elision?');
        await composer.press('Enter');
        await offer.waitFor({ timeout: 15000 });
        const covered = await offer.evaluate((button) => button.closest('.relative').getBoundingClientRect().bottom - button.getBoundingClientRect().top);
        assert.ok(room >= covered, `room at the end (${room}px) holds the offer (${covered}px)`);
        assert.deepEqual(problems, []);
      } finally {
        await context.close();
      }
    });
  }
});

process.on('exit', () => console.log(`screenshots in ${shotsDir}`));
