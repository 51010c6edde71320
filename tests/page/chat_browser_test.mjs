// The chat of the built page in Debian's Chromium, against a stand-in core injected into the page:
// a prompt streams in and renders with highlighted code, a reply is stopped and retried, a chat
// is kept in the history and reopened from it. Screenshots land in
// BUILD_DIR/screenshots/page/ (names starting with "2").
//
// Usage: node tests/page/chat_browser_test.mjs [BUILD_DIR]   (or LOOMI_BUILD_DIR; default build/)
import { after, before, describe, it } from 'node:test';
import assert from 'node:assert/strict';
import { servePage, shoot } from './browser_support.mjs';
import { DEMO_REASONING, DEMO_REPLY } from './demo_reply.mjs';
import { coreStandIn, FIRST_RUN_DONE } from './page_fixtures.mjs';

let served;

before(async () => {
  served = await servePage();
});

after(() => served?.close());

// A saved relay key, a companion, and a relay that streams the demo reply the way the core does.
const CORE = coreStandIn({
  storage: FIRST_RUN_DONE,
  secrets: { quorvex_api_key: 'qvx_live_demo1234' },
  companion: { name: 'Pip', species: 'axolotl', shiny: true, sprite: '  \\(^o^)/  \n  /|   |\\  \n   d   b   ' },
  query: { streamed: { reply: DEMO_REPLY, reasoning: DEMO_REASONING } },
});

async function openChat() {
  const session = await served.startBrowser(served.freshProfile(), CORE);
  const { page } = session;
  const scripts = [];
  page.on('request', (request) => {
    if (request.resourceType() === 'script') scripts.push(new URL(request.url()).pathname);
  });
  await page.getByRole('button', { name: 'Start Chatting' }).click();
  await page.getByPlaceholder('Ask anything...').waitFor();
  return { ...session, scripts };
}

const coreCalls = (page, command) =>
  page.evaluate((name) => window.__coreCalls.filter(([called]) => called === name).map(([, args]) => args), command);

async function send(page, prompt) {
  const composer = page.getByPlaceholder('Ask anything...');
  await composer.fill(prompt);
  await composer.press('Enter');
}

/** The reply is complete once its feedback buttons show. */
const replyDone = (page, count) => page.waitForFunction((n) => document.querySelectorAll('[data-feedback="up"]').length === n, count);

describe('the chat in a browser, against a stand-in core', () => {
  it('streams a reply in, renders it with highlighted code, and keeps grammars out of the first paint', async () => {
    const { context, page, problems, scripts } = await openChat();
    try {
      assert.equal(await page.getByTestId('connection-badge').textContent(), 'Quorvex API');
      await page.getByText('Ask anything to get started').waitFor();
      await shoot(page, '20-chat-empty');
      const firstPaint = [...scripts];

      await send(page, 'Explain closures, with your reasoning');
      await page.getByTestId('streaming-cursor').waitFor();
      await page.locator('.code-block').first().waitFor();
      await shoot(page, '21-chat-streaming');
      await replyDone(page, 1);
      await page.getByTestId('streaming-indicator').waitFor({ state: 'detached', timeout: 5000 });

      // What arrived: a heading, the two code blocks with their languages, Python coloured.
      assert.equal(await page.getByRole('heading', { name: 'Closures in Python' }).count(), 1);
      const languages = await page.locator('.code-block').evaluateAll((blocks) => blocks.map((block) => block.dataset.language));
      assert.deepEqual(languages, ['python', 'ts']);
      await page.waitForFunction(() =>
        [...document.querySelectorAll('.code-block code span')].some(
          (token) => token.textContent === 'def' && getComputedStyle(token).color === 'rgb(86, 156, 214)',
        ),
      );
      assert.equal(await page.locator('table td').first().textContent(), 'Python');
      assert.deepEqual(await page.locator('input[type=checkbox]').evaluateAll((boxes) => boxes.map((box) => [box.disabled, box.checked])), [
        [true, true],
        [true, false],
      ]);
      const reasoning = page.getByRole('button', { name: /The user asks for reasoning/ });
      assert.equal(await reasoning.getAttribute('aria-expanded'), 'false');
      assert.equal(await page.getByText('Credits left: 9.75').count(), 1);
      await shoot(page, '22-chat-reply');

      // The Copy button shows while the pointer is over a block.
      const block = page.locator('.code-block').first();
      await block.scrollIntoViewIfNeeded();
      await block.hover();
      await page.waitForFunction(() => getComputedStyle(document.querySelector('.code-block button')).opacity === '1');
      await shoot(page, '23-chat-code-copy-hover', { keepPointer: true });
      await reasoning.click();
      assert.equal(await reasoning.getAttribute('aria-expanded'), 'true');
      await page.getByTestId('message-list').evaluate((list) => (list.scrollTop = 0));
      await page.waitForTimeout(300);
      await shoot(page, '24-chat-reasoning-open');

      // The first paint loads the page's own script only: no renderer, no highlighter, no grammar.
      assert.deepEqual(firstPaint.filter((path) => !/^\/assets\/index-[\w-]+\.js$/.test(path)), []);
      const later = scripts.slice(firstPaint.length).map((path) => path.replace(/^\/assets\/|-[\w-]+\.js$/g, ''));
      for (const chunk of ['AssistantContent', 'core', 'python', 'typescript']) assert.ok(later.includes(chunk), `${chunk} in ${later}`);
      assert.deepEqual(problems, []);
    } finally {
      await context.close();
    }
  });

  it('stops a reply, retries it, leaves it with New Chat and reopens it from the history', async () => {
    const { context, page, problems } = await openChat();
    try {
      await send(page, 'Please wait a moment, then explain closures');
      await page.getByTestId('streaming-indicator').getByText('Quorvex is thinking (smart routing)...').waitFor();
      await page.waitForFunction(() => /[1-9]s$/.test(document.querySelector('[data-testid=streaming-indicator] .font-mono')?.textContent ?? ''));
      await shoot(page, '25-chat-thinking');
      await page.getByRole('button', { name: 'Stop', exact: true }).click();
      await page.getByText('Request stopped by user.').waitFor();
      assert.equal(await page.getByTestId('streaming-indicator').count(), 0);
      // Stopped before the relay answered: the query's id was not known, so nothing was cancelled.
      assert.deepEqual(await coreCalls(page, 'cancel_query'), []);

      // The stopped query still streams its reply later, and the page drops it.
      await page.waitForFunction(() => window.__streamsEnded === 1);
      assert.equal(await page.locator('article[data-role=assistant]').count(), 0);
      await page.getByRole('button', { name: 'Retry Last Prompt' }).click();
      await page.getByTestId('streaming-indicator').waitFor();
      await replyDone(page, 1);
      const prompts = (await coreCalls(page, 'quorvex_query')).map(({ params }) => [params.prompt, params.conversation.length]);
      assert.deepEqual(prompts, [
        ['Please wait a moment, then explain closures', 0],
        ['Please wait a moment, then explain closures', 1],
      ]);
      await shoot(page, '26-chat-stopped-retried');

      await page.getByRole('button', { name: /New Chat/ }).first().click();
      await page.getByText('Ask anything to get started').waitFor();
      await page.getByRole('button', { name: /History/ }).click();
      const sidebar = page.getByTestId('history-sidebar');
      await sidebar.getByText('1 chat saved').waitFor();
      await sidebar.getByText('Please wait a moment, then explain closures').waitFor();
      await shoot(page, '27-history');
      await sidebar.getByRole('button', { name: /Please wait a moment/ }).click();
      await page.getByText('Request stopped by user.').waitFor();
      assert.equal(await page.locator('article').count(), 4);
      // Reopened under its own id: the history still holds it once.
      const stored = await page.evaluate(() => window.__history.threads().map((thread) => thread.messages.length));
      assert.deepEqual(stored, [4]);
      assert.deepEqual(problems, []);
    } finally {
      await context.close();
    }
  });
});
