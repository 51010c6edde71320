// What the page's browser checks share: the built page served from loopback, Debian's Chromium
// driven by playwright-core on a throw-away profile, and screenshots in BUILD_DIR/screenshots/page/.
//
// The build folder is the first argument, else LOOMI_BUILD_DIR, else build/; the page is read
// from BUILD_DIR/frontend/dist, where the build puts it.
import { mkdirSync, mkdtempSync, rmSync } from 'node:fs';
import { readFile, stat } from 'node:fs/promises';
import { createServer } from 'node:http';
import { createRequire } from 'node:module';
import { tmpdir } from 'node:os';
import { dirname, extname, join, resolve, sep } from 'node:path';
import { fileURLToPath } from 'node:url';

export const repo = resolve(dirname(fileURLToPath(import.meta.url)), '..', '..');
// The browser driver is a dev dependency of the front end: one `npm ci` installs everything.
export const { chromium } = createRequire(join(repo, 'frontend', 'package.json'))('playwright-core');

export const buildDir = resolve(process.argv[2] ?? process.env.LOOMI_BUILD_DIR ?? join(repo, 'build'));
export const distDir = join(buildDir, 'frontend', 'dist');
export const shotsDir = join(buildDir, 'screenshots', 'page');
export const CHROMIUM = process.env.LOOMI_CHROMIUM ?? '/usr/bin/chromium';
export const VIEWPORT = { width: 1280, height: 800 };

const TYPES = {
  '.html': 'text/html; charset=utf-8',
  '.js': 'text/javascript; charset=utf-8',
  '.css': 'text/css; charset=utf-8',
  '.png': 'image/png',
  '.woff2': 'font/woff2',
  '.svg': 'image/svg+xml',
};

/** Serves the built files on the loopback interface; anything else is a 404. */
function startServer(root) {
  const server = createServer(async (request, response) => {
    const path = decodeURIComponent(new URL(request.url, 'http://localhost').pathname);
    const file = resolve(root, `.${path === '/' ? '/index.html' : path}`);
    try {
      if (!file.startsWith(root + sep) || !(await stat(file)).isFile()) throw new Error('not ours');
      response.writeHead(200, { 'content-type': TYPES[extname(file)] ?? 'application/octet-stream' });
      response.end(await readFile(file));
    } catch {
      response.writeHead(404).end();
    }
  });
  return new Promise((ready) => server.listen(0, '127.0.0.1', () => ready(server)));
}

/** The served page and the profiles made for it; `close` ends both. */
export async function servePage() {
  await stat(join(distDir, 'index.html')).catch(() => {
    throw new Error(`no built page in ${distDir}: build the project first`);
  });
  mkdirSync(shotsDir, { recursive: true });
  const server = await startServer(distDir);
  const origin = `http://127.0.0.1:${server.address().port}`;
  const profiles = [];

  const freshProfile = () => {
    const profile = mkdtempSync(join(tmpdir(), 'loomi-page-'));
    profiles.push(profile);
    return profile;
  };

  /**
   * One start of the browser on a profile; the same profile again is a restart with the same
   * storage. `initScript` (given `initArg`) runs in the page before its own scripts.
   */
  const startBrowser = async (profile, { initScript, initArg } = {}) => {
    const context = await chromium.launchPersistentContext(profile, {
      executablePath: CHROMIUM,
      headless: true,
      viewport: VIEWPORT,
      args: [
        '--headless',
        '--no-sandbox',
        '--disable-gpu',
        '--disable-quic',
        '--no-first-run',
        '--disable-background-networking',
        '--disable-component-update',
        '--disable-sync',
      ],
    });
    // Only our loopback server may be reached, whatever the page links to.
    await context.route(
      (url) => !url.href.startsWith(origin),
      (route) => route.abort(),
    );
    if (initScript) await context.addInitScript(initScript, initArg);
    const page = context.pages()[0] ?? (await context.newPage());
    const problems = [];
    page.on('pageerror', (error) => problems.push(error.message));
    await page.goto(`${origin}/`);
    return { context, page, problems };
  };

  const close = () => {
    server.close();
    for (const profile of profiles) rmSync(profile, { recursive: true, force: true });
  };
  return { origin, freshProfile, startBrowser, close };
}

/** A picture of the screen as the user sees it at rest: by default no pointer over a button and no focus. */
export async function shoot(page, name, { keepFocus = false, keepPointer = false } = {}) {
  if (!keepPointer) await page.mouse.move(0, VIEWPORT.height - 1);
  if (!keepFocus) await page.evaluate(() => document.activeElement?.blur?.());
  await page.evaluate(() => document.fonts.ready);
  await page.screenshot({ path: join(shotsDir, `${name}.png`), animations: 'disabled' });
}
