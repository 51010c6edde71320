// The history sidebar in Debian's Chromium against a stand-in core holding ten thousand
// conversations: it opens at once, scrolls to its very end while only a few rows are ever in the
// page, a row is renamed from the keyboard, and the search finds a word deep inside one reply and
// opens that conversation at that message. Screenshots land in BUILD_DIR/screenshots/page/
// (names starting with "28").
//
// Usage: node tests/page/history_browser_test.mjs [BUILD_DIR]   (or LOOMI_BUILD_DIR; default build/)
import { after, before, describe, it } from 'node:test';
import assert from 'node:assert/strict';
import { readFile } from 'node:fs/promises';
import { servePage, shoot } from './browser_support.mjs';
import { coreStandIn, FIRST_RUN_DONE } from './page_fixtures.mjs';

const COUNT = 10_000;
const HOUR = 3_600_000;
const NOW = Date.now();
/** The conversation whose long reply holds the word searched for, and where. */
const DEEP = 7_321;
const DEEP_POSITION = 9;
const RARE_WORD = 'zephyrine';

const TOPICS = [
  ['Why does useEffect run twice in development?', 'React runs effects twice under StrictMode so that a missing cleanup shows up early.'],
  ['Rust borrow checker and closure lifetimes', 'A closure that borrows must not outlive what it borrows; move it, or clone what it needs.'],
  ['Python closure captures the loop variable', 'The closure looks the name up when it runs, so every one sees the last value; bind it as a default.'],
  ['Fix a flaky Playwright test', 'Wait for the state the test needs instead of a fixed time.'],
  ['SQLite WAL mode and checkpoints', 'In WAL mode readers never block the writer; a checkpoint moves pages back into the main file.'],
  ['Explain JavaScript closures simply', 'A closure is a function together with the variables it was made next to.'],
  ['CSS grid vs flexbox for a sidebar', 'Grid for the page layout, flexbox inside the sidebar rows.'],
  ['Go channels: buffered or not?', 'Unbuffered channels hand over; buffered ones queue up to their size.'],
];

function conversation(index) {
  const at = index < 4 ? NOW - (index + 1) * HOUR : index < 9 ? NOW - (26 + index) * HOUR : index < 20 ? NOW - (60 + index * 4) * HOUR : NOW - (8 * 24 + index) * HOUR;
  const [question, answer] = TOPICS[index % TOPICS.length];
  const title = index < TOPICS.length ? question : `${question.slice(0, 40)} (#${index})`;
  const messages = [
    { role: 'user', content: title },
    { role: 'assistant', content: answer, queryId: `q-${index}`, streaming: false },
  ];
  if (index === DEEP) {
    for (let position = 2; position < 12; position += 1) {
      const deep = position === DEEP_POSITION;
      messages.push(
        position % 2 === 0
          ? { role: 'user', content: `Follow-up question ${position}` }
          : {
              role: 'assistant',
              content: `${'Background detail for the pipeline. '.repeat(deep ? 60 : 4)}${deep ? `The ${RARE_WORD} cache is warmed once per run. ` : ''}That is the whole answer.`,
              queryId: `q-deep-${position}`,
              streaming: false,
            },
      );
    }
  }
  return { id: `thread-${1_700_000_000_000 + index}-h${index.toString(36)}`, title, messages, createdAt: at, updatedAt: at };
}

const HISTORY = Array.from({ length: COUNT }, (_, index) => conversation(index));

let served;

before(async () => {
  served = await servePage();
});

after(() => served?.close());

async function openChat(history = HISTORY) {
  const session = await served.startBrowser(
    served.freshProfile(),
    coreStandIn({ storage: FIRST_RUN_DONE, secrets: { quorvex_api_key: 'qvx_live_demo1234' }, history }),
  );
  await session.page.getByRole('button', { name: 'Start Chatting' }).click();
  await session.page.getByPlaceholder('Ask anything...').waitFor();
  return session;
}

const rowsInPage = (sidebar) => sidebar.locator('li button[type=button]:not([aria-label])').count();
const listCalls = (page) => page.evaluate(() => window.__coreCalls.filter(([name]) => name === 'history_list').length);

describe('the history sidebar with ten thousand conversations', () => {
  it('opens, scrolls to the end with few rows in the page, renames from the keyboard, and finds a word deep in a reply', async () => {
    const { context, page, problems } = await openChat();
    try {
      await page.getByRole('button', { name: /History/ }).click();
      const sidebar = page.getByTestId('history-sidebar');
      await sidebar.getByText(`${COUNT} chats saved`).waitFor();
      assert.deepEqual(await sidebar.getByRole('heading', { level: 3 }).allTextContents(), ['Today', 'Yesterday', 'This Week', 'Older']);
      await shoot(page, '28-history-list');

      // To the end, a page at a time as the list nears the end of what it has read.
      const list = sidebar.getByTestId('history-list');
      const last = HISTORY[COUNT - 1].title;
      let mostRows = 0;
      for (let step = 0; step < 400 && (await sidebar.getByText(last, { exact: true }).count()) === 0; step += 1) {
        const calls = await listCalls(page);
        await list.evaluate((element) => (element.scrollTop = element.scrollHeight));
        await page.waitForFunction((before) => window.__coreCalls.filter(([name]) => name === 'history_list').length > before, calls, { timeout: 2000 }).catch(() => {});
        mostRows = Math.max(mostRows, await rowsInPage(sidebar));
      }
      await sidebar.getByText(last, { exact: true }).waitFor();
      assert.ok(mostRows > 5 && mostRows < 80, `rows in the page while scrolling: at most ${mostRows}`);
      assert.ok((await listCalls(page)) >= COUNT / 50, 'read a page at a time');
      const pageSizes = await page.evaluate(() => [...new Set(window.__coreCalls.filter(([name]) => name === 'history_list').map(([, args]) => args.limit))]);
      assert.deepEqual(pageSizes, [50]);

      // Back at the top, a row is renamed with the keyboard alone.
      await list.evaluate((element) => (element.scrollTop = 0));
      const first = sidebar.getByRole('button', { name: new RegExp(HISTORY[0].title.replace(/[?()]/g, '.')) });
      await first.focus();
      await page.keyboard.press('Tab');
      assert.equal(await page.evaluate(() => document.activeElement?.getAttribute('aria-label')), 'Rename');
      await page.keyboard.press('Enter');
      const field = sidebar.getByRole('textbox', { name: 'New title' });
      await field.waitFor();
      await field.fill('Effects twice in StrictMode');
      await page.keyboard.press('Enter');
      await sidebar.getByRole('button', { name: /Effects twice in StrictMode/ }).waitFor();
      assert.equal(await page.evaluate((id) => window.__history.threads().find((thread) => thread.id === id).title, HISTORY[0].id), 'Effects twice in StrictMode');

      // Deleting asks first, in the row; Cancel keeps the chat.
      const second = sidebar.locator('li').filter({ has: page.getByRole('button', { name: /Rust borrow checker/ }) }).first();
      await second.hover();
      await second.getByRole('button', { name: 'Delete' }).click();
      await sidebar.getByText('Delete this chat?').waitFor();
      await shoot(page, '28-history-delete', { keepPointer: true });
      await sidebar.getByRole('button', { name: 'Cancel' }).click();
      await sidebar.getByText('Delete this chat?').waitFor({ state: 'detached' });
      await sidebar.getByRole('button', { name: /Rust borrow checker/ }).first().hover();
      await shoot(page, '28-history-row-actions', { keepPointer: true });
      assert.equal(await page.evaluate(() => window.__history.threads().length), COUNT);

      // Searching titles and message text: the matches are marked in each title and snippet.
      const search = sidebar.getByPlaceholder('Search…');
      await search.fill('strictmode');
      const hits = sidebar.getByTestId('history-hits');
      await hits.locator('mark').first().waitFor();
      const marks = await hits.locator('mark').allTextContents();
      assert.ok(marks.length >= 3 && marks.every((mark) => mark === 'StrictMode'), marks.join(','));
      assert.match(await hits.getByRole('button').first().textContent(), /Effects twice in StrictModeFound in the title/);
      assert.match(await hits.getByRole('button').nth(1).textContent(), /React runs effects twice under StrictMode/);
      await shoot(page, '28-history-search');

      await search.fill(RARE_WORD);
      await hits.locator('mark', { hasText: RARE_WORD }).waitFor();
      assert.equal(await hits.getByRole('button').count(), 1);
      assert.deepEqual(await hits.locator('mark').allTextContents(), [RARE_WORD]);
      await hits.getByRole('button').click();
      await sidebar.waitFor({ state: 'detached' });

      // The conversation opens at the message found, in view, marked for a moment.
      const found = page.locator(`article[data-index="${DEEP_POSITION}"]`);
      await found.waitFor();
      assert.ok((await found.textContent()).includes(RARE_WORD));
      await page.waitForFunction((index) => {
        const article = document.querySelector(`article[data-index="${index}"]`);
        const view = document.querySelector('[data-testid=message-list]').getBoundingClientRect();
        const box = article.getBoundingClientRect();
        return box.bottom > view.top && box.top < view.bottom;
      }, DEEP_POSITION);
      assert.equal(await found.evaluate((article) => article.parentElement.classList.contains('message-found')), true);
      await shoot(page, '28-history-found');
      await page.waitForFunction(() => document.querySelector('.message-found') === null, null, { timeout: 4000 });
      assert.equal(await page.locator('article').count(), 12);
      assert.deepEqual(problems, []);
    } finally {
      await context.close();
    }
  });

  it('exports every conversation as a file and imports one from the settings', async () => {
    const { context, page, problems } = await openChat(HISTORY.slice(0, 3));
    try {
      await page.getByRole('button', { name: /Settings/ }).click();
      await page.getByTestId('settings-drawer').getByRole('tab', { name: 'History' }).click();
      const panel = page.locator('section[aria-labelledby=history-files-heading]');
      await panel.scrollIntoViewIfNeeded();
      const [download] = await Promise.all([page.waitForEvent('download'), panel.getByRole('button', { name: /Export all history/ }).click()]);
      assert.match(download.suggestedFilename(), /^quorvex-history-\d+\.json$/);
      const exported = JSON.parse(await readFile(await download.path(), 'utf8'));
      assert.deepEqual(exported.map((thread) => thread.id), HISTORY.slice(0, 3).map((thread) => thread.id));

      const shared = [
        { role: 'user', content: 'What is a monad?' },
        { role: 'assistant', content: 'A way to chain computations.', queryId: 'q-m', streaming: false },
      ];
      await panel.locator('input[type=file]').setInputFiles({ name: 'quorvex-chat-1.json', mimeType: 'application/json', buffer: Buffer.from(JSON.stringify(shared)) });
      await panel.getByText('Imported the conversation as a new chat').waitFor();
      await panel.locator('input[type=file]').setInputFiles({ name: 'history.json', mimeType: 'application/json', buffer: Buffer.from(JSON.stringify([...exported, HISTORY[5]])) });
      await panel.getByText('Imported 1 chats, 3 already there').waitFor();
      await shoot(page, '28-history-settings');
      assert.equal(await page.evaluate(() => window.__history.threads().length), 5);
      assert.deepEqual(problems, []);
    } finally {
      await context.close();
    }
  });
});
