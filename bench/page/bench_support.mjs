// Shared by the page benchmarks: the built page served from loopback, Chromium launched through
// playwright-core with a stand-in core injected, and small statistics.
import { readFileSync } from 'node:fs';
import { createServer } from 'node:http';
import { createRequire } from 'node:module';
import { dirname, extname, join, resolve, sep } from 'node:path';
import { fileURLToPath } from 'node:url';
import { coreStandIn, FIRST_RUN_DONE } from '../../tests/page/page_fixtures.mjs';

export const repo = resolve(dirname(fileURLToPath(import.meta.url)), '..', '..');
export const { chromium } = createRequire(join(repo, 'frontend', 'package.json'))('playwright-core');

/** The built page: BUILD_DIR/frontend/dist, or frontend/dist when given as --dist. */
export function distFromArgs(argv = process.argv.slice(2)) {
  const dist = argv.find((arg) => arg.startsWith('--dist='))?.slice('--dist='.length);
  if (dist) return resolve(dist);
  const buildDir = argv.find((arg) => !arg.startsWith('--')) ?? process.env.LOOMI_BUILD_DIR ?? join(repo, 'build');
  return join(resolve(buildDir), 'frontend', 'dist');
}

const TYPES = { '.html': 'text/html', '.js': 'text/javascript', '.css': 'text/css', '.png': 'image/png', '.woff2': 'font/woff2' };

export function serve(root) {
  const server = createServer((request, response) => {
    const path = decodeURIComponent(new URL(request.url, 'http://localhost').pathname);
    const file = resolve(root, `.${path === '/' ? '/index.html' : path}`);
    try {
      if (!file.startsWith(root + sep)) throw new Error('outside');
      const body = readFileSync(file);
      response.writeHead(200, { 'content-type': TYPES[extname(file)] ?? 'application/octet-stream' });
      response.end(body);
    } catch {
      response.writeHead(404).end();
    }
  });
  return new Promise((ready) => server.listen(0, '127.0.0.1', () => ready({ server, origin: `http://127.0.0.1:${server.address().port}` })));
}

export async function launch() {
  return chromium.launch({
    executablePath: process.env.LOOMI_CHROMIUM ?? '/usr/bin/chromium',
    headless: true,
    args: ['--no-sandbox', '--disable-gpu', '--no-first-run', '--disable-background-networking', '--disable-component-update'],
  });
}

/** A page of a fresh context, only our server reachable, `initScript` run before the page's scripts. */
export async function openPage(browser, origin, { initScript, initArg }) {
  const context = await browser.newContext({ viewport: { width: 1280, height: 800 } });
  await context.route((url) => !url.href.startsWith(origin), (route) => route.abort());
  await context.addInitScript(initScript, initArg);
  const page = await context.newPage();
  const errors = [];
  page.on('pageerror', (error) => errors.push(error.message));
  return { context, page, errors };
}

export function percentile(values, fraction) {
  const sorted = [...values].sort((a, b) => a - b);
  if (sorted.length === 0) return NaN;
  return sorted[Math.min(sorted.length - 1, Math.ceil(fraction * sorted.length) - 1)];
}

export const median = (values) => percentile(values, 0.5);
export const ms = (value) => `${value.toFixed(2)} ms`;

/**
 * The stand-in core of the benchmarks, past the first-run screens with `storage` added: a saved
 * key, no companion, and a relay query left open (window.__answerQuery answers it) while the
 * benchmark delivers the reply itself through window.__emit. `history` is what the core's
 * conversation history holds at start (ChatThread records, newest first).
 */
export function benchCore(storage = {}, { history = [] } = {}) {
  return coreStandIn({
    storage: { ...FIRST_RUN_DONE, ...storage },
    secrets: { quorvex_api_key: 'qvx_live_benchmark' },
    companion: null,
    query: 'held',
    history,
  });
}
