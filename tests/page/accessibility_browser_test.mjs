// Every screen of the built page checked with axe-core in Debian's Chromium, in English and in
// Arabic, against a stand-in core injected into the page: the consent, language and welcome
// screens, the empty chat, a chat holding a failure and a streamed reply with code, the history
// sidebar with its search, whatever the Settings button opens, the setup concierge, the debug log
// viewer and the share dialog. A rule broken with serious or critical impact fails the check,
// printed with its rule, the element and what is wrong. The dialogs keep the keyboard inside
// them and give the focus back to the button that opened them, and the end of a streamed reply
// is told to a screen reader once, not token by token.
//
// Usage: node tests/page/accessibility_browser_test.mjs [BUILD_DIR]   (or LOOMI_BUILD_DIR; default build/)
import { after, before, describe, it } from 'node:test';
import assert from 'node:assert/strict';
import { readFileSync } from 'node:fs';
import { join } from 'node:path';
import { repo, servePage } from './browser_support.mjs';
import { coreStandIn, FIRST_RUN_DONE } from './page_fixtures.mjs';

const AXE = join(repo, 'frontend', 'node_modules', 'axe-core', 'axe.min.js');
const BLOCKING = new Set(['serious', 'critical']);

const dictionary = (code) => JSON.parse(readFileSync(join(repo, 'frontend', 'src', 'locales', `${code}.json`), 'utf8'));
const ENGLISH = dictionary('en');

const LANGUAGES = [
  { code: 'en', words: ENGLISH, proceed: 'Continue' },
  { code: 'ar', words: { ...ENGLISH, ...dictionary('ar') }, proceed: 'متابعة' },
];

const FAILURE = 'All inference endpoints failed: Retry budget exceeded';
const REPLY = [
  'A closure keeps the variables of the scope it was made in:',
  '',
  '```js',
  'const add = (a) => (b) => a + b;',
  'console.log(add(2)(3));',
  '```',
  '',
  'Each call of `add` makes a new one.',
].join('\n');
const HOUR = 3_600_000;
const NOW = Date.now();
const SAVED = [
  ['Why does useEffect run twice?', 'React runs effects twice under StrictMode to show a missing cleanup.', 1],
  ['Rust borrow checker and closures', 'A closure that borrows must not outlive what it borrows.', 30],
  ['SQLite WAL mode', 'In WAL mode readers never block the writer.', 24 * 9],
].map(([title, answer, hoursAgo], index) => ({
  id: `thread-${NOW - hoursAgo * HOUR}-a${index}`,
  title,
  messages: [
    { role: 'user', content: title },
    { role: 'assistant', content: answer, queryId: `q-${index}`, streaming: false },
  ],
  createdAt: NOW - hoursAgo * HOUR,
  updatedAt: NOW - hoursAgo * HOUR,
}));

/** A stand-in whose first relay query fails and whose later ones stream the reply with code. */
const chatCore = (code) =>
  coreStandIn({
    storage: { ...FIRST_RUN_DONE, quorvex_ui_language: code },
    secrets: { quorvex_api_key: 'qvx_live_demo1234' },
    version: '0.4.4',
    history: SAVED,
    // Slow enough that the page can be checked while the reply is still coming in.
    query: { streamed: { reply: REPLY, pieceLength: 3, pauseMs: 80, failure: FAILURE, failures: 1 } },
  });

let served;

before(async () => {
  served = await servePage();
});

after(() => served?.close());

/** Two frames after the last change: whatever the page was going to draw is drawn. */
const settle = (page) => page.evaluate(() => new Promise((done) => requestAnimationFrame(() => requestAnimationFrame(done))));

/**
 * The serious and critical violations axe-core finds in the page as it is now, one line per
 * element: the screen, the rule, the element and axe's summary of what is wrong.
 */
async function audit(page, screen) {
  await settle(page);
  // Transitions and one-off animations end before contrast is measured, so colours are read at
  // rest; endless ones (a spinner) are left running.
  await page.evaluate(() =>
    Promise.all(
      document
        .getAnimations()
        .filter((animation) => animation.effect?.getComputedTiming().iterations !== Infinity)
        .map((animation) => animation.finished.catch(() => {})),
    ).then(() => {}),
  );
  if (!(await page.evaluate(() => 'axe' in window))) await page.addScriptTag({ path: AXE });
  const violations = await page.evaluate(async () => {
    const { violations } = await window.axe.run(document, { resultTypes: ['violations'] });
    return violations.map(({ id, impact, nodes }) => ({
      id,
      impact,
      nodes: nodes.map((node) => ({ target: node.target.join(' '), html: node.html.slice(0, 160), summary: node.failureSummary.replace(/\s+/g, ' ') })),
    }));
  });
  return violations
    .filter(({ impact }) => BLOCKING.has(impact))
    .flatMap(({ id, impact, nodes }) => nodes.map(({ target, html, summary }) => `[${screen}] ${id} (${impact}) at ${target} ${html}\n    ${summary}`));
}

const report = (findings) => `${findings.length} serious or critical violations:\n${findings.join('\n')}`;

async function send(page, words, prompt) {
  const composer = page.getByPlaceholder(words['input.placeholderConnected']);
  await composer.fill(prompt);
  await composer.press('Enter');
}

/** The main view of a chat with a saved key, in `code`. */
async function openChat(code, words) {
  const session = await served.startBrowser(served.freshProfile(), chatCore(code));
  await session.page.getByRole('button', { name: words['welcome.startChatting'] }).click();
  await session.page.getByPlaceholder(words['input.placeholderConnected']).waitFor();
  return session;
}

const settingsButton = (page, words) => page.getByRole('button', { name: words['header.settings'], exact: true });

/**
 * Opens whatever the Settings button opens (a drawer showing everything, or a panel showing one
 * section at a time behind tabs) and calls `visit` with each part shown in turn.
 */
async function eachSettingsPart(page, words, visit) {
  await settingsButton(page, words).click();
  await page.getByTestId('settings-drawer').waitFor();
  const tabs = page.getByTestId('settings-drawer').getByRole('tab');
  const count = await tabs.count();
  if (count === 0) return visit('settings');
  for (let index = 0; index < count; index += 1) {
    await tabs.nth(index).click();
    await visit(`settings: ${(await tabs.nth(index).textContent()).trim()}`);
  }
}

/** Opens the settings and brings the part holding `control` into view. */
async function settingsShowing(page, words, control) {
  if ((await page.getByTestId('settings-drawer').count()) === 0) await settingsButton(page, words).click();
  await page.getByTestId('settings-drawer').waitFor();
  const tabs = page.getByTestId('settings-drawer').getByRole('tab');
  for (let index = 0; !(await control.isVisible()) && index < (await tabs.count()); index += 1) await tabs.nth(index).click();
  await control.waitFor();
  return control;
}

const debugLogsButton = (page, words) => page.getByRole('button', { name: new RegExp(words['settings.debugLogs']) });

/**
 * Lets the setup concierge reach a relay: the stand-in core names the loopback server as the
 * relay, and the server's answer to the concierge's question is two steps.
 */
async function offerConcierge(page) {
  await page.route(`${served.origin}/v2/setup-concierge`, (route) =>
    route.fulfill({
      status: 200,
      contentType: 'application/json',
      body: JSON.stringify({
        steps: [
          { title: 'Install Ollama', explanation: 'Ollama runs models on this machine.', action: { type: 'shell', command: 'ollama --version' } },
          { title: 'Pull a model', explanation: 'A small model answers quickly.', action: { type: 'none' } },
        ],
      }),
    }),
  );
  await page.evaluate((origin) => {
    const core = window.__LOOMI_INTERNALS__;
    const invoke = core.invoke;
    core.invoke = (command, args) =>
      command === 'quorvex_relay_info' ? Promise.resolve({ primary_base_url: origin, fallback_base_url: null }) : invoke(command, args);
  }, served.origin);
}

/** The concierge's opener: the local-model switch turned on shows "Help me set this up". */
async function conciergeOpener(page, words) {
  await offerConcierge(page);
  const help = page.getByRole('button', { name: words['localModels.help'] });
  if (!(await help.isVisible())) {
    const toggle = await settingsShowing(page, words, page.getByRole('checkbox', { name: words['localModels.useLocalLlm'] }));
    await toggle.check();
  }
  await help.waitFor();
  return help;
}

describe('every screen passes axe-core without a serious or critical violation', () => {
  for (const { code, words, proceed } of LANGUAGES) {
    it(`the first-run screens in ${code}`, async () => {
      const core = coreStandIn({ storage: { quorvex_ui_language: code } });
      const { context, page, problems } = await served.startBrowser(served.freshProfile(), core);
      const findings = [];
      try {
        const consent = page.locator('[data-screen=privacy]');
        await consent.locator('#privacy-heading').waitFor();
        findings.push(...(await audit(page, 'privacy consent')));
        await consent.locator('button[aria-expanded]').click();
        await consent.locator('button[aria-expanded=true]').waitFor();
        findings.push(...(await audit(page, 'privacy consent with details')));
        await consent.getByRole('button').last().click();

        await page.getByRole('listbox').waitFor();
        findings.push(...(await audit(page, 'language selection')));
        await page.locator(`[role=option][data-code="${code}"]`).click();
        findings.push(...(await audit(page, 'language chosen')));
        await page.getByRole('button', { name: new RegExp(`${proceed}$`) }).click();

        await page.getByRole('button', { name: words['welcome.startChatting'] }).waitFor();
        findings.push(...(await audit(page, 'welcome with key entry')));
        assert.deepEqual(problems, []);
      } finally {
        await context.close();
      }
      assert.deepEqual(findings, [], report(findings));
    });

    it(`the chat, the history, the settings and the dialogs in ${code}`, async () => {
      const { context, page, problems } = await openChat(code, words);
      const findings = [];
      try {
        await page.getByText(words['main.askAnything']).waitFor();
        findings.push(...(await audit(page, 'empty chat')));

        await send(page, words, 'Explain closures');
        await page.locator('article[data-role="system"]').waitFor();
        await send(page, words, 'Explain closures again');
        await page.getByTestId('streaming-cursor').waitFor();
        findings.push(...(await audit(page, 'reply streaming')));
        await page.waitForFunction(() => window.__streamsEnded === 2);
        await page.locator('.code-block').waitFor();
        await page.getByTestId('streaming-cursor').waitFor({ state: 'detached' });
        findings.push(...(await audit(page, 'chat with a failure and a reply')));

        await page.getByRole('button', { name: words['header.history'], exact: true }).click();
        const sidebar = page.getByTestId('history-sidebar');
        await sidebar.getByRole('button', { name: new RegExp(SAVED[1].title) }).waitFor();
        findings.push(...(await audit(page, 'history sidebar')));
        await sidebar.getByRole('searchbox').fill('StrictMode');
        await sidebar.getByTestId('history-hits').locator('mark').first().waitFor();
        findings.push(...(await audit(page, 'history search')));
        await page.keyboard.press('Escape');
        await sidebar.waitFor({ state: 'detached' });

        await eachSettingsPart(page, words, async (part) => findings.push(...(await audit(page, part))));
        await page.keyboard.press('Escape');
        await page.getByTestId('settings-drawer').waitFor({ state: 'detached' });
        await (await conciergeOpener(page, words)).click();
        await page.getByRole('button', { name: words['localModels.runStep'] }).waitFor();
        findings.push(...(await audit(page, 'setup concierge')));
        await page.getByRole('button', { name: words['localModels.runStep'] }).click();
        await page.getByRole('button', { name: words['localModels.confirm'] }).waitFor();
        findings.push(...(await audit(page, 'setup concierge asking to run a command')));
        await page.keyboard.press('Escape');
        await page.keyboard.press('Escape');
        await page.getByRole('button', { name: words['localModels.runStep'] }).waitFor({ state: 'detached' });

        await (await settingsShowing(page, words, debugLogsButton(page, words))).click();
        await page.getByTestId('debug-entry').first().waitFor();
        findings.push(...(await audit(page, 'debug log viewer')));
        await page.keyboard.press('Escape');
        await page.getByTestId('debug-body').waitFor({ state: 'detached' });
        await page.keyboard.press('Escape');
        await page.getByTestId('settings-drawer').waitFor({ state: 'detached' });

        await page.getByRole('button', { name: words['header.share'], exact: true }).click();
        await page.getByRole('dialog', { name: words['share.title'] }).waitFor();
        findings.push(...(await audit(page, 'share dialog')));
        assert.deepEqual(problems, []);
      } finally {
        await context.close();
      }
      assert.deepEqual(findings, [], report(findings));
    });
  }
});

/** Whether the focus is inside `dialog`. */
const focusWithin = (dialog) => dialog.evaluate((element) => element.contains(document.activeElement));

describe('dialogs keep the keyboard inside and give the focus back to their opener', () => {
  const { words } = LANGUAGES[0];
  // Each row: the dialog, how to reach its opener, and how it is found once open.
  const ROWS = [
    {
      dialog: 'the share dialog',
      opener: async (page) => page.getByRole('button', { name: words['header.share'], exact: true }),
      open: (page) => page.getByRole('dialog', { name: words['share.title'] }),
    },
    {
      dialog: 'the debug log viewer',
      opener: (page) => settingsShowing(page, words, debugLogsButton(page, words)),
      open: (page) => page.getByRole('dialog', { name: words['debug.title'] }),
    },
    {
      dialog: 'the setup concierge',
      opener: (page) => conciergeOpener(page, words),
      open: (page) => page.getByRole('dialog', { name: words['localModels.conciergeLabel'] }),
    },
  ];

  for (const row of ROWS) {
    it(`${row.dialog}: Tab and Shift+Tab stay inside, Escape closes it and the opener has the focus again`, async () => {
      const { context, page, problems } = await openChat('en', words);
      try {
        const opener = await row.opener(page);
        await opener.focus();
        await page.keyboard.press('Enter');
        const dialog = row.open(page);
        await dialog.waitFor();
        await page.waitForFunction(() => document.activeElement !== document.body);
        assert.equal(await focusWithin(dialog), true, 'the focus moves into the dialog as it opens');
        for (const key of ['Tab', 'Shift+Tab']) {
          for (let press = 0; press < 12; press += 1) {
            await page.keyboard.press(key);
            assert.equal(await focusWithin(dialog), true, `the focus is still inside after ${press + 1} × ${key}`);
          }
        }
        await page.keyboard.press('Escape');
        await dialog.waitFor({ state: 'detached' });
        assert.equal(await opener.evaluate((element) => element === document.activeElement), true, 'the opener has the focus back');
        assert.deepEqual(problems, []);
      } finally {
        await context.close();
      }
    });
  }
});

describe('a screen reader hears the end of a streamed reply once', () => {
  it('keeps the reply out of the polite live regions while it streams, then announces that it is complete', async () => {
    const { words } = LANGUAGES[0];
    const { context, page, problems } = await openChat('en', words);
    const politeText = () =>
      page.evaluate(() =>
        [...document.querySelectorAll('[aria-live=polite], [role=status], [role=log]')]
          .filter((region) => region.getAttribute('aria-live') !== 'off')
          .map((region) => region.textContent.trim())
          .filter((text) => text !== ''),
      );
    try {
      await send(page, words, 'Explain closures');
      await page.locator('article[data-role="system"]').waitFor();
      await send(page, words, 'Explain closures again');
      await page.getByTestId('streaming-cursor').waitFor();
      await page.locator('.code-block').waitFor();
      const whileStreaming = await politeText();
      assert.ok(
        whileStreaming.every((text) => !text.includes('const add')),
        `no streamed text in a live region: ${JSON.stringify(whileStreaming)}`,
      );
      await page.getByTestId('streaming-cursor').waitFor({ state: 'detached' });
      const announcer = page.getByTestId('reply-announcer');
      await page.waitForFunction(() => document.querySelector('[data-testid=reply-announcer]')?.textContent.trim() !== '');
      assert.equal(await announcer.getAttribute('aria-live'), 'polite');
      assert.equal(await announcer.textContent(), words['streaming.replyComplete']);
      assert.deepEqual(problems, []);
    } finally {
      await context.close();
    }
  });
});
