// Streaming benchmark: a 100 KB reply with ten code blocks arrives as 2,000 text pieces, one per
// animation frame (about the pace of the core's relay re-play), into the built page in Chromium.
// A performance trace gives the renderer main thread's busy time in each frame; the figures are
// the median and 95th percentile over the first and the last 200 pieces.
//
// Usage: node bench/page/stream_bench.mjs [BUILD_DIR | --dist=frontend/dist]
// Figures only: nothing here passes or fails.
import { benchCore, distFromArgs, launch, median, ms, openPage, percentile, serve } from './bench_support.mjs';

const PIECES = Number(process.env.PIECES ?? 2000);
const BLOCKS = 10;

/** About 100 KB of markdown: ten sections of prose, a list and a code block each. */
function reply() {
  const sections = [];
  for (let section = 0; section < BLOCKS; section += 1) {
    const prose = Array.from(
      { length: 40 },
      (_, index) =>
        `Paragraph ${index} of part ${section} explains how the \`worker_${section}\` module hands **work items** to the scheduler, why the queue stays bounded, and what happens when a task fails halfway through its run.`,
    ).join('\n\n');
    const list = Array.from({ length: 6 }, (_, index) => `- step ${index}: check \`state_${index}\` and retry *at most* twice`).join('\n');
    const code = Array.from(
      { length: 34 },
      (_, line) => `    result_${line} = transform(items[${line}], depth=${line % 7})  # keep order stable for ${section}`,
    ).join('\n');
    sections.push(`## Part ${section + 1}\n\n${prose}\n\n${list}\n\n\`\`\`python\ndef run_${section}(items):\n${code}\n    return items\n\`\`\`\n`);
  }
  return sections.join('\n');
}

const text = reply();
const characters = Array.from(text);
const size = Math.ceil(characters.length / PIECES);
const pieces = Array.from({ length: PIECES }, (_, index) => characters.slice(index * size, (index + 1) * size).join(''));

const { server, origin } = await serve(distFromArgs());
const browser = await launch();
try {
  const { context, page, errors } = await openPage(browser, origin, benchCore());
  await page.goto(`${origin}/`);
  await page.getByRole('button', { name: 'Start Chatting' }).click();
  const composer = page.getByPlaceholder('Ask anything...');
  await composer.fill('Write the long answer');
  await composer.press('Enter');
  // Load the renderer and the grammar first, so the trace holds streaming only. The warm-up is
  // the reply's first piece: the chat shows only the pieces of the request it sent.
  await page.evaluate(() => window.__emit('stream-chunk', { event_type: 'text_delta', query_id: 'bench', text: '```python\nx = 1\n```\n\n' }));
  await page.locator('.code-block').waitFor();
  await page.waitForTimeout(500);

  await browser.startTracing(page, { categories: ['toplevel', 'blink.user_timing', ...(process.env.DETAIL ? ['devtools.timeline'] : [])] });
  await page.evaluate(
    (all) =>
      new Promise((done) => {
        let index = 0;
        const next = () => {
          if (index === all.length) {
            requestAnimationFrame(() => requestAnimationFrame(() => done()));
            return;
          }
          performance.mark(`piece-${index}`);
          window.__emit('stream-chunk', { event_type: 'text_delta', query_id: 'bench', text: all[index] });
          index += 1;
          requestAnimationFrame(next);
        };
        requestAnimationFrame(next);
      }),
    pieces,
  );
  const trace = JSON.parse((await browser.stopTracing()).toString());
  const events = trace.traceEvents ?? trace;

  const marks = new Map();
  let mainThread = null;
  for (const event of events) {
    const match = /^piece-(\d+)$/.exec(event.name ?? '');
    if (match && event.cat?.includes('blink.user_timing')) {
      marks.set(Number(match[1]), event.ts);
      mainThread = `${event.pid}:${event.tid}`;
    }
  }
  const tasks = events
    .filter((event) => /RunTask$/.test(event.name) && event.ph === 'X' && `${event.pid}:${event.tid}` === mainThread)
    .map((event) => [event.ts, event.ts + event.dur]);

  // Busy time of the main thread between one piece's frame and the next.
  const busy = [];
  for (let index = 0; index + 1 < PIECES; index += 1) {
    const from = marks.get(index);
    const to = marks.get(index + 1);
    if (from === undefined || to === undefined) continue;
    let total = 0;
    for (const [start, end] of tasks) total += Math.max(0, Math.min(end, to) - Math.max(start, from));
    busy.push(total / 1000);
  }
  if (process.env.DETAIL) {
    // Where the time goes, by kind of work, in the first and the last 200 frames.
    const window = (from, to) => {
      const sums = new Map();
      for (const event of events) {
        if (event.ph !== 'X' || !event.cat?.includes('devtools.timeline') || `${event.pid}:${event.tid}` !== mainThread) continue;
        if (event.ts < from || event.ts > to) continue;
        sums.set(event.name, (sums.get(event.name) ?? 0) + event.dur / 1000);
      }
      return [...sums].sort((a, b) => b[1] - a[1]).slice(0, 8).map(([name, total]) => `${name} ${(total / 200).toFixed(2)}`);
    };
    console.log('first 200, ms per frame:', window(marks.get(0), marks.get(200)).join(', '));
    console.log('last 200, ms per frame: ', window(marks.get(PIECES - 201), marks.get(PIECES - 1)).join(', '));
  }
  const first = busy.slice(0, 200);
  const last = busy.slice(-200);
  const rendered = await page.evaluate(() => [...document.querySelectorAll('article')].at(-1)?.textContent.length ?? 0);
  const codeBlocks = await page.locator('.code-block').count();

  console.log(`reply: ${(text.length / 1024).toFixed(1)} KiB in ${PIECES} pieces of ${size} characters, ${BLOCKS} code blocks (+1 warm-up)`);
  console.log(`frames measured: ${busy.length}; code blocks drawn: ${codeBlocks}; characters in the last bubble: ${rendered}`);
  console.log(`main-thread time per frame, first 200 pieces: median ${ms(median(first))}, p95 ${ms(percentile(first, 0.95))}`);
  console.log(`main-thread time per frame, last 200 pieces:  median ${ms(median(last))}, p95 ${ms(percentile(last, 0.95))}`);
  console.log(`last / first: median ${(median(last) / median(first)).toFixed(2)}x, p95 ${(percentile(last, 0.95) / percentile(first, 0.95)).toFixed(2)}x`);
  if (errors.length > 0) console.log(`page errors: ${errors.join('; ')}`);
  await context.close();
} finally {
  await browser.close();
  server.close();
}
