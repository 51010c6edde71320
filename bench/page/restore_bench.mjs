// Restore benchmark: a saved 500-message conversation (MESSAGES=N for another size) of mixed prose
// and code is reopened from the history in the built page in Chromium. The conversation is in the
// stand-in core's history, which the page reads through the same history commands as the core's
// store; a long one opens at its end with its last messages only. Figures: the time from the
// click to the first frame that shows it, with formatted replies, and with its last screen (the
// list at its end, the last reply formatted); the renderer's memory before and after (JS heap,
// DOM nodes, and the resident size of the renderer processes), and what the first paint of the
// page loads.
//
// Usage: [MESSAGES=N] node bench/page/restore_bench.mjs [BUILD_DIR | --dist=frontend/dist]
// Figures only: nothing here passes or fails.
import { readFileSync } from 'node:fs';
import { benchCore, distFromArgs, launch, median, ms, openPage, serve } from './bench_support.mjs';

const MESSAGES = Number(process.env.MESSAGES ?? 500);
const RUNS = 5;

function conversation() {
  return Array.from({ length: MESSAGES }, (_, index) => {
    if (index % 2 === 0) return { role: 'user', content: `Question ${index}: how do I make step ${index} of the pipeline retry on failure?` };
    const code = Array.from({ length: 12 }, (_, line) => `  const value${line} = await stage${line}(input, { attempt });`).join('\n');
    return {
      role: 'assistant',
      content: `## Step ${index}\n\nWrap the stage in a **retry** loop and keep \`attempt\` bounded:\n\n\`\`\`ts\nasync function step${index}(input: Input) {\n${code}\n}\n\`\`\`\n\n- back off between attempts\n- log each failure once\n\nThat keeps step ${index} idempotent.`,
      queryId: `q-${index}`,
      streaming: false,
    };
  });
}

/** Resident memory of this browser's renderer processes, in MiB (Linux /proc). */
async function rendererRss(browserSession) {
  const { processInfo } = await browserSession.send('SystemInfo.getProcessInfo');
  let kib = 0;
  for (const process of processInfo.filter((entry) => entry.type === 'renderer')) {
    try {
      kib += Number(/VmRSS:\s+(\d+)/.exec(readFileSync(`/proc/${process.id}/status`, 'utf8'))?.[1] ?? 0);
    } catch {
      // A renderer that ended meanwhile holds nothing.
    }
  }
  return kib / 1024;
}

const thread = { id: 'thread-1-bench', title: 'Long pipeline talk', messages: conversation(), createdAt: Date.now(), updatedAt: Date.now() };
console.log(`conversation: ${MESSAGES} messages, ${(JSON.stringify(thread).length / 1024).toFixed(0)} KiB as JSON`);

const dist = distFromArgs();
const { server, origin } = await serve(dist);
const browser = await launch();
const browserSession = await browser.newBrowserCDPSession();
try {
  const times = [];
  const lastScreens = [];
  for (let run = 0; run < RUNS; run += 1) {
    const { context, page, errors } = await openPage(browser, origin, benchCore({}, { history: [thread] }));
    const firstPaint = [];
    page.on('response', (response) => firstPaint.push(new URL(response.url()).pathname));
    await page.goto(`${origin}/`);
    await page.getByRole('button', { name: 'Start Chatting' }).click();
    await page.getByPlaceholder('Ask anything...').waitFor();
    await page.waitForTimeout(300);
    if (run === 0) {
      const files = [...new Set(firstPaint)].filter((path) => path !== '/');
      const bytes = (path) => readFileSync(`${dist}${path}`).length;
      const total = files.reduce((sum, path) => sum + bytes(path), bytes('/index.html'));
      console.log(`first paint loads ${files.length + 1} files, ${(total / 1024).toFixed(0)} KiB uncompressed: ${['/index.html', ...files].join(' ')}`);
    }
    const cdp = await context.newCDPSession(page);
    await cdp.send('Performance.enable');
    const metric = async () => {
      await cdp.send('HeapProfiler.collectGarbage');
      const { metrics } = await cdp.send('Performance.getMetrics');
      const value = (name) => metrics.find((entry) => entry.name === name)?.value ?? 0;
      return { heap: value('JSHeapUsedSize') / 1048576, nodes: value('Nodes'), rss: await rendererRss(browserSession) };
    };
    await page.getByRole('button', { name: /History/ }).click();
    // The sidebar lists what the core answers; the row is there once history_list has answered.
    await page.locator('[data-testid=history-sidebar] li button').first().waitFor();
    const before = await metric();
    const elapsed = await page.evaluate(
      (last) =>
        new Promise((done) => {
          const row = [...document.querySelectorAll('[data-testid=history-sidebar] li button')][0];
          const start = performance.now();
          // Checked once per frame; once it matches, the task after the next frame sees it drawn.
          const drawnWith = (selector) =>
            new Promise((ready) => {
              const check = () =>
                document.querySelector(selector)
                  ? requestAnimationFrame(() => setTimeout(() => ready(performance.now() - start)))
                  : requestAnimationFrame(check);
              check();
            });
          row.click();
          // The conversation comes from the core (history_open), so it shows a few frames later.
          const shown = drawnWith('article');
          // The markdown renderer may still be loading then; this waits for formatted replies.
          const formatted = drawnWith('article .code-block');
          // The last screen: the list at its end, the conversation's last reply formatted.
          const lastScreen = new Promise((ready) => {
            const check = () => {
              const list = document.querySelector('[data-testid=message-list]');
              const atEnd = list && list.scrollHeight - list.scrollTop - list.clientHeight < 60;
              if (atEnd && document.querySelector(`article[data-index="${last}"] .code-block`)) {
                requestAnimationFrame(() => setTimeout(() => ready(performance.now() - start)));
              } else requestAnimationFrame(check);
            };
            check();
          });
          Promise.all([shown, formatted, lastScreen]).then(done);
        }),
      MESSAGES - 1,
    );
    const drawn = await page.locator('article').count();
    await page.waitForTimeout(500);
    const after = await metric();
    // Scrolling to the end draws the last messages only.
    await page.getByTestId('message-list').evaluate((list) => (list.scrollTop = list.scrollHeight));
    await page.waitForTimeout(300);
    await page.getByTestId('message-list').evaluate((list) => (list.scrollTop = list.scrollHeight));
    await page.waitForTimeout(300);
    const atEnd = await page.locator('article').evaluateAll((articles) => articles.map((article) => Number(article.dataset.index)));
    times.push(elapsed[1]);
    lastScreens.push(elapsed[2]);
    console.log(
      `run ${run + 1}: first message drawn after ${ms(elapsed[0])}, formatted after ${ms(elapsed[1])}, last screen after ${ms(elapsed[2])}; ${drawn} of ${MESSAGES} messages drawn; ` +
        `JS heap +${(after.heap - before.heap).toFixed(1)} MiB, DOM nodes +${after.nodes - before.nodes}, renderer RSS +${(after.rss - before.rss).toFixed(1)} MiB; ` +
        `at the end messages ${Math.min(...atEnd)}..${Math.max(...atEnd)} drawn`,
    );
    if (errors.length > 0) console.log(`page errors: ${errors.join('; ')}`);
    await context.close();
  }
  console.log(`restore of ${MESSAGES} messages, shown formatted: median ${ms(median(times))} over ${RUNS} runs (each in a fresh context, loading the markdown renderer afresh)`);
  // The goal of the real window: 0.25 s for a conversation the page could hold before, 0.5 s for the longest.
  const goal = MESSAGES <= 5000 ? 250 : 500;
  console.log(`last screen / ${goal} ms goal: ${(median(lastScreens) / goal).toFixed(2)}x`);
} finally {
  await browser.close();
  server.close();
}
