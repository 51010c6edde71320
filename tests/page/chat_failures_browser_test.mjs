// The chat's failures in Debian's Chromium, one row per fault, each with the exact text the core
// answers for it, against a stand-in core that fails the way the real one does: the relay sends
// its message_start, then (for a reply that came back empty) the relay's error chunk, and rejects
// the query only then; Claude and Ollama have answered their query's id already and send the
// failure as an error chunk before the closing one. Everything of a failure comes in one burst,
// faster than the page draws frames. Each row checks the failure text the user reads, that the
// chat no longer waits (no Stop, the composer takes the next prompt, which is answered), and what
// the stand-in core's history holds.
//
// Usage: node tests/page/chat_failures_browser_test.mjs [BUILD_DIR]   (or LOOMI_BUILD_DIR; default build/)
import { after, before, describe, it } from 'node:test';
import assert from 'node:assert/strict';
import { servePage } from './browser_support.mjs';
import { coreStandIn, FIRST_RUN_DONE } from './page_fixtures.mjs';

const PROMPT = 'Explain closures';
const NEXT = 'And now generators';
const REPLY = 'Generators hand out one value at a time.';
const LEAD = 'All inference endpoints failed: All endpoints exhausted:';
const DOWN = (ms) =>
  `http://127.0.0.1:9/production: HTTP request failed: Couldn't connect to server: Failed to connect to 127.0.0.1 port 9 after ${ms} ms: Couldn't connect to server`;
const EXHAUSTED = `${LEAD} ${DOWN(0)}; ${DOWN(1)}; ${DOWN(0)}`;

/** Where the chat goes: the relay with the saved key, Claude with the user's key, a local Ollama model. */
const RELAY = {};
const CLAUDE = {
  storage: { quorvex_chat_choice: JSON.stringify({ provider: 'claude', model: 'claude-sonnet-4-5' }) },
  secrets: { anthropic_api_key: 'sk-ant-demo1234' },
};
const OLLAMA = {
  // The model the last check found, as the page keeps it between runs.
  storage: { quorvex_chat_choice: JSON.stringify({ provider: 'ollama', model: 'llama3' }), quorvex_local_llm_found_models: '["llama3"]' },
  local: { ollamaModels: ['llama3'] },
};

// Each row: the back end, the core's failure text, whether the relay also sent it as an error
// chunk, exactly what the chat then shows for it, and what its Details hold: the lead of the core's
// text and each distinct reason once with how many attempts ended that way (null: no Details).
const ROWS = [
  {
    fault: 'no relay endpoint answered',
    backEnd: RELAY,
    failure: EXHAUSTED,
    shown: 'Could not reach the Quorvex relay. Check your connection and try again.',
    details: { lead: LEAD, reasons: [[DOWN(0), '×3']] },
  },
  {
    fault: 'the relay retries ran out of time',
    backEnd: RELAY,
    failure: 'All inference endpoints failed: Retry budget exceeded',
    shown: 'The Quorvex relay took too long to answer. Try again in a moment.',
    details: { lead: 'All inference endpoints failed: Retry budget exceeded', reasons: [] },
  },
  {
    fault: 'a firewall in front of the relay answered 403',
    backEnd: RELAY,
    failure: 'All inference endpoints failed: HTTP 403 from http://127.0.0.1:9/production \u2014 WAF/auth block',
    shown: 'A firewall or proxy on your network blocked the Quorvex relay. Try another network or ask your network administrator.',
    details: { lead: 'All inference endpoints failed: HTTP 403 from http://127.0.0.1:9/production \u2014 WAF/auth block', reasons: [] },
  },
  {
    fault: 'the relay refused the key',
    backEnd: RELAY,
    failure: 'API returned 401: {"error":"invalid key"}',
    shown: 'The Quorvex relay refused your API key. Check the key in Settings.',
    details: { lead: 'API returned 401: {"error":"invalid key"}', reasons: [] },
  },
  {
    fault: 'the relay answered a page instead of JSON',
    backEnd: RELAY,
    failure:
      'Failed to parse response: [json.exception.parse_error.101] parse error at line 1, column 1: syntax error while parsing value - invalid literal \u2014 body: <html>',
    shown: 'The answer from the Quorvex relay could not be read. Try again; if it keeps happening, the relay may be having trouble.',
    details: {
      lead: 'Failed to parse response: [json.exception.parse_error.101] parse error at line 1, column 1: syntax error while parsing value - invalid literal \u2014 body: <html>',
      reasons: [],
    },
  },
  {
    fault: 'the relay answered an empty reply with its error',
    backEnd: RELAY,
    failure: 'Insufficient credits: add credits to keep chatting',
    failureChunk: true,
    shown: 'Error: Insufficient credits: add credits to keep chatting',
    details: null,
  },
  {
    fault: 'Claude could not be reached',
    backEnd: CLAUDE,
    failure: "HTTP error: Couldn't connect to server: Failed to connect to 127.0.0.1 port 9 after 0 ms: Couldn't connect to server",
    shown: 'Could not reach Claude. Check your connection and try again.',
    details: { lead: "HTTP error: Couldn't connect to server: Failed to connect to 127.0.0.1 port 9 after 0 ms: Couldn't connect to server", reasons: [] },
  },
  {
    fault: 'Ollama does not hold the model',
    backEnd: OLLAMA,
    failure: 'model not found \u2014 pull it first with `ollama pull llama3`',
    shown: 'Ollama does not have this model yet. Fetch it with: ollama pull llama3',
    details: { lead: 'model not found \u2014 pull it first with `ollama pull llama3`', reasons: [] },
  },
];

let served;

before(async () => {
  served = await servePage();
});

after(() => served?.close());

async function send(page, prompt) {
  const composer = page.getByPlaceholder('Ask anything...');
  await composer.fill(prompt);
  await composer.press('Enter');
}

/** Two frames after the last event: whatever the page was going to draw is drawn. */
const settle = (page) => page.evaluate(() => new Promise((done) => requestAnimationFrame(() => requestAnimationFrame(done))));

// A message's words, without the Details toggle, what it opens or an action button.
const visibleMessages = (page) =>
  page.locator('article').evaluateAll((articles) =>
    articles.map((article) => {
      const bubble = (article.querySelector('.assistant-bubble') ?? article.querySelector('div')).cloneNode(true);
      bubble.querySelectorAll('button, [data-testid="failure-details"]').forEach((part) => part.remove());
      return [article.dataset.role, bubble.textContent];
    }),
  );

/** What the failure's Details show once opened: the lead, and each reason with its count. */
async function openedDetails(page) {
  const failure = page.locator('article[data-role="system"]');
  const toggle = failure.getByRole('button', { name: 'Details' });
  if ((await toggle.count()) === 0) return null;
  await toggle.click();
  return failure.getByTestId('failure-details').evaluate((details) => ({
    lead: details.querySelector('p').textContent,
    reasons: [...details.querySelectorAll('[data-testid="failure-reason"]')].map((item) => [
      item.children[1].textContent,
      item.querySelector('[data-testid="failure-repeats"]')?.textContent.trim() ?? null,
    ]),
  }));
}

const storedConversations = (page) =>
  page.evaluate(() => window.__history.threads().map((thread) => thread.messages.map((message) => [message.role, message.content])));

describe('the chat’s failures in a browser, against a core that fails the way the real one does', () => {
  for (const row of ROWS) {
    it(`${row.fault}: tells it, ends the request and takes the next prompt`, async () => {
      const core = coreStandIn({
        storage: { ...FIRST_RUN_DONE, ...(row.backEnd.storage ?? {}) },
        secrets: { quorvex_api_key: 'qvx_live_demo1234', ...(row.backEnd.secrets ?? {}) },
        query: { streamed: { reply: REPLY, pauseMs: 0, failure: row.failure, failureChunk: row.failureChunk ?? false } },
        direct: { reply: REPLY, pauseMs: 0, failure: row.failure },
        local: row.backEnd.local,
        cancel: () => {},
      });
      const { context, page, problems } = await served.startBrowser(served.freshProfile(), core);
      try {
        await page.getByRole('button', { name: 'Start Chatting' }).click();
        await send(page, PROMPT);
        await page.waitForFunction(() => window.__streamsEnded === 1);
        await page.locator('article[data-role="system"]').waitFor();
        await settle(page);

        assert.deepEqual(await visibleMessages(page), [
          ['user', PROMPT],
          ['system', row.shown],
        ]);
        assert.deepEqual(await openedDetails(page), row.details);
        assert.equal(await page.getByRole('button', { name: 'Stop', exact: true }).count(), 0, 'no Stop is left');
        assert.equal(await page.getByTestId('streaming-cursor').count(), 0, 'no reply is left streaming');
        const composer = page.getByPlaceholder('Ask anything...');
        assert.equal(await composer.isEnabled(), true, 'the composer takes the next prompt');
        await page.waitForFunction(() => window.__history.threads()[0]?.messages.length === 2);
        assert.deepEqual(await storedConversations(page), [[['user', PROMPT], ['system', row.shown]]]);

        await send(page, NEXT);
        await page.waitForFunction(() => window.__streamsEnded === 2);
        await page.locator('[data-feedback="up"]').waitFor();
        await settle(page);
        const answered = [['user', PROMPT], ['system', row.shown], ['user', NEXT], ['assistant', REPLY]];
        assert.deepEqual(await visibleMessages(page), answered);
        assert.equal(await page.getByRole('button', { name: 'Stop', exact: true }).count(), 0);
        await page.waitForFunction(() => window.__history.threads()[0]?.messages.length === 4);
        assert.deepEqual(await storedConversations(page), [answered]);
        assert.deepEqual(problems, []);
      } finally {
        await context.close();
      }
    });
  }
});
