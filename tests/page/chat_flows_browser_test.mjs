// The chat's request flows in Debian's Chromium, one row per thing a user does, against a stand-in
// core that answers the way the real one does: the relay answers a query only after its last
// chunk, Claude's engine answers a query's id as its stream starts, and pieces may come in bursts
// faster than the page draws frames. Each row checks what the
// user sees afterwards, whether the chat still waits for a reply, which queries were cancelled and
// what the stand-in core's history holds (written by the page as messages became final).
//
// Usage: node tests/page/chat_flows_browser_test.mjs [BUILD_DIR]   (or LOOMI_BUILD_DIR; default build/)
import { after, before, describe, it } from 'node:test';
import assert from 'node:assert/strict';
import { servePage } from './browser_support.mjs';
import { coreStandIn, FIRST_RUN_DONE } from './page_fixtures.mjs';

const PROMPT = 'Please wait a moment, then explain closures';
const REPLY = Array.from({ length: 12 }, (_, index) => `Closures keep their surroundings, part ${index + 1}.`).join(' ');
const SAVED_THREAD = {
  id: 'thread-1765000000000-abc123',
  title: 'What is a monad?',
  messages: [
    { role: 'user', content: 'What is a monad?' },
    { role: 'assistant', content: 'A way to chain computations.', queryId: 'q-old' },
  ],
  createdAt: 1765000000000,
  updatedAt: 1765000000000,
};

let served;

before(async () => {
  served = await servePage();
});

after(() => served?.close());

// --- What a row does -------------------------------------------------------------------------

async function send(page, prompt = PROMPT) {
  const composer = page.getByPlaceholder('Ask anything...');
  await composer.fill(prompt);
  await composer.press('Enter');
}

const stop = (page) => page.getByRole('button', { name: 'Stop', exact: true }).click();
const streamsEnded = (page, count) => page.waitForFunction((n) => (window.__streamsEnded ?? 0) >= n, count);
const replyShowing = (page) => page.waitForFunction(() => document.querySelector('.assistant-bubble')?.textContent.length > 20);
const replyDone = (page, count) => page.waitForFunction((n) => document.querySelectorAll('[data-feedback="up"]').length === n, count);
/** Two frames after the last event: whatever the page was going to draw is drawn. */
const settle = (page) => page.evaluate(() => new Promise((done) => requestAnimationFrame(() => requestAnimationFrame(done))));
const shownReply = (page) => page.locator('.assistant-bubble').first().textContent();

// --- What a row sees -------------------------------------------------------------------------

const visibleMessages = (page) =>
  page.locator('article').evaluateAll((articles) =>
    articles.map((article) => [
      article.dataset.role,
      (article.querySelector('.assistant-bubble') ?? article.querySelector('div')).textContent,
    ]),
  );

async function observe(page) {
  const composer = page.getByPlaceholder('Ask anything...');
  return {
    messages: await visibleMessages(page),
    waiting: (await composer.count()) > 0 && (await composer.isDisabled()),
    stopShown: (await page.getByRole('button', { name: 'Stop', exact: true }).count()) === 1,
    cursors: await page.getByTestId('streaming-cursor').count(),
    cancelled: await page.evaluate(() => window.__coreCalls.filter(([name]) => name === 'cancel_query').map(([, args]) => args.queryId)),
    // Compared with what the page shows, which never ends in white space: a Stop can land just
    // after a piece that ends in a space, which the history keeps as it came.
    history: await page.evaluate(() =>
      window.__history.threads().map((thread) =>
        thread.messages.map((message) => [message.role, message.content.trimEnd(), message.streaming ?? false]),
      ),
    ),
  };
}

const stopped = ['system', 'Request stopped by user.'];
/** A message as the history reads it back: role, content, and never streaming. */
const kept = ([role, content]) => [role, content, false];
const queryIds = (page) => page.evaluate(() => window.__queryIds ?? []);

/** A chat on Claude with the user's key: the engine answers each query's id as its stream starts. */
const CLAUDE = {
  storage: { quorvex_chat_choice: JSON.stringify({ provider: 'claude', model: 'claude-sonnet-4-5' }) },
  secrets: { anthropic_api_key: 'sk-ant-demo1234' },
};

// Each row: the relay's way of streaming, what the user does (answering values the expectation
// needs), and what the page shows afterwards.
const ROWS = [
  {
    name: 'a reply that arrives in one burst is shown whole and finished',
    streamed: { pieceLength: 5, pauseMs: 0 },
    act: async (page) => {
      await send(page, 'Explain closures');
      await replyDone(page, 1);
    },
    expected: () => ({
      messages: [['user', 'Explain closures'], ['assistant', REPLY]],
      waiting: false,
      stopShown: false,
      cancelled: [],
      history: [[kept(['user', 'Explain closures']), kept(['assistant', REPLY])]],
    }),
  },
  {
    name: 'Stop before the answer resets the view, cancels nothing, and the reply never appears',
    streamed: { pieceLength: 5, pauseMs: 0, waitMs: 800 },
    act: async (page) => {
      await send(page);
      await page.getByTestId('streaming-indicator').waitFor();
      await stop(page);
      await streamsEnded(page, 1);
    },
    expected: () => ({ messages: [['user', PROMPT], stopped], waiting: false, stopShown: false, cancelled: [], history: [[kept(['user', PROMPT]), kept(stopped)]] }),
  },
  {
    name: 'Stop during the reply keeps what was shown, finished, and drops the rest',
    streamed: { pieceLength: 4, pauseMs: 25 },
    act: async (page) => {
      await send(page, 'Explain closures');
      await replyShowing(page);
      await stop(page);
      const partial = await shownReply(page);
      await streamsEnded(page, 1);
      return { partial };
    },
    expected: ({ partial }) => {
      assert.ok(REPLY.startsWith(partial) && partial.length < REPLY.length, partial);
      const messages = [['user', 'Explain closures'], ['assistant', partial], stopped];
      return { messages, waiting: false, stopShown: false, cancelled: [], history: [messages.map(kept)] };
    },
  },
  {
    name: 'Stop then Retry streams the retried reply to its end while the stopped one ends unseen',
    streamed: { pieceLength: 8, pauseMs: 10, waitMs: 600 },
    act: async (page) => {
      await send(page);
      await page.getByTestId('streaming-indicator').waitFor();
      await stop(page);
      await page.waitForTimeout(300);
      await page.getByRole('button', { name: 'Retry Last Prompt' }).click();
      // The stopped query ends first; the retried one still runs, and the page still waits.
      await streamsEnded(page, 1);
      await settle(page);
      const whileRetrying = await observe(page);
      await replyDone(page, 1);
      return { whileRetrying };
    },
    expected: ({ whileRetrying }) => {
      assert.equal(whileRetrying.stopShown, true);
      assert.equal(whileRetrying.waiting, true);
      assert.deepEqual(whileRetrying.messages.slice(0, 3), [['user', PROMPT], stopped, ['user', PROMPT]]);
      assert.ok(whileRetrying.messages.length <= 4, 'only the retried reply is shown');
      const messages = [['user', PROMPT], stopped, ['user', PROMPT], ['assistant', REPLY]];
      return { messages, waiting: false, stopShown: false, cancelled: [], history: [messages.map(kept)] };
    },
  },
  {
    name: 'Stop of a query that answered before its stream cancels that query',
    streamed: { pieceLength: 4, pauseMs: 25, answerFirst: true },
    act: async (page) => {
      await send(page, 'Explain closures');
      await replyShowing(page);
      await stop(page);
      const partial = await shownReply(page);
      await streamsEnded(page, 1);
      return { partial, ids: await queryIds(page) };
    },
    expected: ({ partial, ids }) => ({
      messages: [['user', 'Explain closures'], ['assistant', partial], stopped],
      waiting: false,
      stopShown: false,
      cancelled: ids,
      history: [[kept(['user', 'Explain closures']), kept(['assistant', partial]), kept(stopped)]],
    }),
  },
  {
    name: 'New Chat during a reply leaves an empty, ready chat; the reply goes on whole into its own conversation',
    streamed: { pieceLength: 4, pauseMs: 25 },
    act: async (page) => {
      await send(page, 'Explain closures');
      await replyShowing(page);
      await page.getByRole('button', { name: /New Chat/ }).click();
      const atOnce = await observe(page);
      await streamsEnded(page, 1);
      await page.waitForFunction((reply) => window.__history.threads()[0]?.messages[1]?.content === reply, REPLY);
      return { atOnce };
    },
    expected: ({ atOnce }) => {
      assert.deepEqual([atOnce.messages, atOnce.waiting, atOnce.stopShown], [[], false, false]);
      return { messages: [], waiting: false, stopShown: false, cancelled: [], history: [[kept(['user', 'Explain closures']), kept(['assistant', REPLY])]] };
    },
  },
  {
    name: 'Claude answering its query id at once, in bursts: New Chat leaves the reply to its own conversation, whole',
    core: CLAUDE,
    streamed: { pieceLength: 3, pauseMs: 0 },
    act: async (page) => {
      await send(page, 'Explain closures');
      await page.getByRole('button', { name: /New Chat/ }).click();
      const atOnce = await observe(page);
      await streamsEnded(page, 1);
      await page.waitForFunction((reply) => window.__history.threads()[0]?.messages[1]?.content === reply, REPLY);
      return { atOnce };
    },
    expected: ({ atOnce }) => {
      assert.deepEqual([atOnce.messages, atOnce.waiting, atOnce.stopShown], [[], false, false]);
      return { messages: [], waiting: false, stopShown: false, cancelled: [], history: [[kept(['user', 'Explain closures']), kept(['assistant', REPLY])]] };
    },
  },
  {
    name: 'Stop of a Claude reply cancels its query on the server and keeps the part shown',
    core: CLAUDE,
    streamed: { pieceLength: 4, pauseMs: 25 },
    act: async (page) => {
      await send(page, 'Explain closures');
      await replyShowing(page);
      await stop(page);
      const partial = await shownReply(page);
      await streamsEnded(page, 1);
      return { partial, ids: await queryIds(page) };
    },
    expected: ({ partial, ids }) => ({
      messages: [['user', 'Explain closures'], ['assistant', partial], stopped],
      waiting: false,
      stopShown: false,
      cancelled: ids,
      history: [[kept(['user', 'Explain closures']), kept(['assistant', partial]), kept(stopped)]],
    }),
  },
  {
    name: 'a thread kept by an earlier version moves into the history, reopens, and is kept as it was when Home leaves it',
    storage: { quorvex_chat_threads: JSON.stringify([SAVED_THREAD]) },
    act: async (page) => {
      await page.getByRole('button', { name: /History/ }).click();
      await page.getByTestId('history-sidebar').getByRole('button', { name: /What is a monad/ }).click();
      await page.getByText('A way to chain computations.').waitFor();
      assert.equal(await page.evaluate(() => localStorage.getItem('quorvex_chat_threads')), null);
      await page.getByRole('button', { name: /Home/ }).click();
      await page.getByRole('button', { name: 'Start Chatting' }).waitFor();
    },
    expected: () => ({
      messages: [],
      waiting: false,
      stopShown: false,
      cancelled: [],
      history: [SAVED_THREAD.messages.map((message) => [message.role, message.content, false])],
    }),
  },
  {
    name: 'a reload during a reply keeps the conversation in the history, finished',
    streamed: { pieceLength: 4, pauseMs: 25 },
    keepHistory: true,
    act: async (page) => {
      await send(page, 'Explain closures');
      await replyShowing(page);
      await page.reload();
      await page.getByRole('button', { name: 'Start Chatting' }).waitFor();
      await page.waitForTimeout(300);
    },
    expected: () => ({ messages: [], waiting: false, stopShown: false, cancelled: [] }),
    history: (history) => {
      assert.equal(history.length, 1);
      const [[user, reply]] = history;
      assert.deepEqual(user, ['user', 'Explain closures', false]);
      assert.equal(reply[0], 'assistant');
      assert.equal(reply[2], false);
      assert.ok(REPLY.startsWith(reply[1]) && reply[1].length > 0, reply[1]);
    },
  },
];

describe('the chat’s request flows in a browser, against a core that answers after its stream', () => {
  for (const row of ROWS) {
    it(row.name, async () => {
      const core = coreStandIn({
        storage: { ...FIRST_RUN_DONE, ...(row.storage ?? {}), ...(row.core?.storage ?? {}) },
        secrets: { quorvex_api_key: 'qvx_live_demo1234', ...(row.core?.secrets ?? {}) },
        query: { streamed: { reply: REPLY, ...(row.streamed ?? {}) } },
        direct: { reply: REPLY, ...(row.streamed ?? {}) },
        cancel: () => {},
        keepHistory: row.keepHistory ?? false,
      });
      const { context, page, problems } = await served.startBrowser(served.freshProfile(), core);
      try {
        await page.getByRole('button', { name: 'Start Chatting' }).click();
        await page.getByPlaceholder('Ask anything...').waitFor();
        const captured = (await row.act(page)) ?? {};
        await settle(page);
        const seen = await observe(page);
        const expected = row.expected(captured);
        assert.equal(seen.cursors, 0, 'no reply is left streaming');
        if (row.history) {
          row.history(seen.history);
          delete seen.history;
        }
        delete seen.cursors;
        assert.deepEqual(seen, expected);
        assert.deepEqual(problems, []);
      } finally {
        await context.close();
      }
    });
  }
});
