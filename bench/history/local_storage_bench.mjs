// The history as the page kept it before the store, for the table in bench/README.md: one JSON
// list of threads under one local-storage key, read whole with JSON.parse and written whole with
// JSON.stringify and localStorage.setItem, in Chromium through playwright-core. The threads are
// the newest of the same generated history bench-history measures (the same texts), as many as
// local storage accepts: it refuses a value past its quota, which this finds and prints.
//
// Usage: node bench/history/local_storage_bench.mjs [BUILD_DIR]   (needs BUILD_DIR/bench-history)
// Figures only: nothing here passes or fails.
import { execFileSync } from 'node:child_process';
import { mkdtempSync, readFileSync, rmSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join, resolve } from 'node:path';
import { launch, ms, percentile, repo, serve } from '../page/bench_support.mjs';

const KEY = 'quorvex_chat_threads';
const RUNS = Number(process.env.RUNS ?? 30);
// Each write takes a second or more.
const WRITE_RUNS = Number(process.env.WRITE_RUNS ?? 10);
// The same queries as bench-history's searches (word, phrase, identifier, nothing found).
const SEARCHES = { word: 'deadlock', phrase: 'connection pool', identifier: 'std::expected', no_hit: 'kubernetes' };

const build = resolve(process.argv.slice(2).find((arg) => !arg.startsWith('--')) ?? join(repo, 'build'));
const folder = mkdtempSync(join(tmpdir(), 'loomi-bench-ls-'));
const listFile = join(folder, 'threads.json');
// More than any browser keeps under one origin; the page below keeps the largest part it can.
execFileSync(join(build, 'bench-history'), [`--local-storage-json=${listFile}`, `--local-storage-bytes=${12 << 20}`]);
writeFileSync(join(folder, 'index.html'), '<!doctype html><title>history</title>');
const generated = readFileSync(listFile, 'utf8');

const { server, origin } = await serve(folder);
const browser = await launch();
try {
  const context = await browser.newContext();
  await context.route((url) => !url.href.startsWith(origin), (route) => route.abort());
  const page = await context.newPage();
  await page.goto(`${origin}/`);

  const figures = await page.evaluate(
    ({ generated, KEY, RUNS, WRITE_RUNS, SEARCHES }) => {
      const all = JSON.parse(generated);
      const fits = (count) => {
        try {
          localStorage.setItem(KEY, JSON.stringify(all.slice(0, count)));
          return true;
        } catch {
          return false;
        }
      };
      // The largest list of newest threads the quota takes; one thread less leaves room for the
      // message the saving figure adds.
      let low = 0;
      let high = all.length;
      while (low < high) {
        const middle = Math.ceil((low + high) / 2);
        if (fits(middle)) low = middle;
        else high = middle - 1;
      }
      const largest = JSON.stringify(all.slice(0, low)).length;
      const kept = low - 1;
      fits(kept);

      const timed = (work, runs = RUNS) => {
        const times = [];
        for (let run = 0; run < runs; run += 1) {
          const start = performance.now();
          work(run);
          times.push(performance.now() - start);
        }
        return times;
      };
      let threads = JSON.parse(localStorage.getItem(KEY));
      const stored = localStorage.getItem(KEY).length;
      const messages = threads.reduce((sum, thread) => sum + thread.messages.length, 0);
      const longest = threads.reduce((best, thread) => (thread.messages.length > best.messages.length ? thread : best));

      const results = {};
      // The page read the list once at start; the sidebar's first page is then a slice of it.
      results['read the list, first page of 50'] = timed(() =>
        JSON.parse(localStorage.getItem(KEY))
          .slice(0, 50)
          .map((thread) => ({ id: thread.id, title: thread.title, updatedAt: thread.updatedAt, count: thread.messages.length })),
      );
      results['filter titles ("router"), list in memory'] = timed(() =>
        threads.filter((thread) => thread.title.toLowerCase().includes('router')).slice(0, 50),
      );
      // No search inside messages existed; a linear scan over the list in memory, newest first,
      // up to 50 hits as the store answers, each term a substring ignoring case.
      for (const [name, query] of Object.entries(SEARCHES)) {
        const terms = query.toLowerCase().split(/\s+/);
        results[`find "${query}" in messages (${name}), list in memory`] = timed(() => {
          const hits = [];
          for (const thread of threads) {
            for (const message of thread.messages) {
              const text = message.content.toLowerCase();
              if (terms.every((term) => text.includes(term))) hits.push(thread.id);
              if (hits.length === 50) return hits;
            }
          }
          return hits;
        });
      }
      // Saving one finished message rewrote the whole list; its two steps are timed apart too.
      const reply = longest.messages.find((message) => message.role === 'assistant');
      results['save one message (the whole list rewritten)'] = timed(() => {
        threads[0].messages.push(reply);
        localStorage.setItem(KEY, JSON.stringify(threads));
        threads[0].messages.pop();
      }, WRITE_RUNS);
      results['  of which JSON.stringify of the list'] = timed(() => JSON.stringify(threads), WRITE_RUNS);
      const text = JSON.stringify(threads);
      results['  of which localStorage.setItem'] = timed(() => localStorage.setItem(KEY, text), WRITE_RUNS);
      // Opening a thread took it out of the list and stored the rest; it is put back untimed.
      results[`open the ${longest.messages.length}-message thread (find it, store the rest)`] = timed(() => {
        const opened = threads.find((thread) => thread.id === longest.id);
        localStorage.setItem(KEY, JSON.stringify(threads.filter((thread) => thread.id !== opened.id)));
        return opened.messages.length;
      }, WRITE_RUNS);
      threads = null;
      return { results, largest, stored, kept, messages, longest: longest.messages.length };
    },
    { generated, KEY, RUNS, WRITE_RUNS, SEARCHES },
  );

  const mib = (characters) => `${((characters * 2) / 1048576).toFixed(2)} MiB as UTF-16`;
  console.log(
    `local storage took at most ${figures.largest.toLocaleString('en')} characters (${mib(figures.largest)}) under one key; ` +
      `benchmarked with ${figures.kept} threads, ${figures.messages.toLocaleString('en')} messages, ` +
      `${figures.stored.toLocaleString('en')} characters (${mib(figures.stored)})`,
  );
  console.log(`${'figure'.padEnd(72)} ${'median'.padStart(10)} ${'p95'.padStart(10)}   (${RUNS} runs, writes ${WRITE_RUNS})`);
  for (const [name, times] of Object.entries(figures.results)) {
    console.log(`${name.padEnd(72)} ${ms(percentile(times, 0.5)).padStart(10)} ${ms(percentile(times, 0.95)).padStart(10)}`);
  }
  // The store's goals, which this way of keeping the history is measured against.
  const goals = [
    ['read the list, first page of 50', 30],
    ['save one message (the whole list rewritten)', 2],
  ];
  for (const [name, goal] of goals) {
    const p95 = percentile(figures.results[name], 0.95);
    console.log(`${name}: p95 ${ms(p95)} against the store's goal of ${goal} ms: ${(p95 / goal).toFixed(1)}x`);
  }
} finally {
  await browser.close();
  server.close();
  rmSync(folder, { recursive: true, force: true });
}
