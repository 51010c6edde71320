import { cleanup, fireEvent, render, screen, within } from '@testing-library/react';
import type { ReactElement } from 'react';
import { I18nextProvider } from 'react-i18next';
import { describe, expect, it } from 'vitest';
import { MessageItem } from '../chat/MessageItem';
import { ConversationRow } from '../history/ConversationRow';
import { PrivacyConsent } from '../onboarding/PrivacyConsent';
import type { ChatThread, ConversationMessage } from '../domain';
import { historyChanges } from '../history/historyChanges';
import { HistorySidebar } from '../history/HistorySidebar';
import { DebugLogViewer } from '../debugLogViewer/DebugLogViewer';
import { DICTIONARIES } from '../i18n/dictionaries';
import { createI18n } from '../i18n/setup';
import { LanguageSelection } from '../onboarding/LanguageSelection';
import { HeaderBar } from '../root/HeaderBar';
import { ShareDialog } from '../share/ShareDialog';
import { UsagePanel } from '../settings/UsagePanel';
import { installFakeCore } from '../testSupport/fakeCore';

// The header's closed panels and buttons that do nothing: the tests look at what it draws.
const HEADER_ACTIONS = {
  historyOpen: false,
  shareOpen: false,
  onLanguage: () => {},
  onNewChat: () => {},
  onHistory: () => {},
  onShare: () => {},
  onHome: () => {},
  onSettings: () => {},
};

const drawIn = (language: string, element: ReactElement) => render(<I18nextProvider i18n={createI18n(language)}>{element}</I18nextProvider>);

describe('user-written and model-written text takes its own direction', () => {
  it.each<ConversationMessage>([
    { role: 'user', content: 'Why does this end with a full stop.' },
    { role: 'system', content: 'Error: relay down.' },
    { role: 'assistant', content: 'An answer in English.', queryId: 'q', streaming: false },
  ])('a $role message body is dir="auto" in Arabic', (message) => {
    drawIn('ar', <MessageItem message={message} index={0} onFeedback={() => {}} />);
    const body = screen.getByText(message.content).closest('[dir]');
    expect(body?.getAttribute('dir')).toBe('auto');
  });
});

describe('each block of a reply takes its own direction', () => {
  it('gives the reasoning and the paragraphs, headings, lists and quotes of a mixed reply dir="auto"', async () => {
    const content = [
      '<thinking>The user asks in Arabic.</thinking>',
      '# شرح المزخرفات',
      'Your prompt has 4 words.',
      '- First point.',
      '- نقطة ثانية.',
      '> A quoted line.',
    ].join('\n\n');
    const { container } = drawIn('ar', <MessageItem message={{ role: 'assistant', content, queryId: 'q', streaming: false }} index={0} onFeedback={() => {}} />);
    await screen.findByText('Your prompt has 4 words.', {}, { timeout: 15000 });  // the reply's renderer loads on first use
    for (const text of ['The user asks in Arabic.', 'شرح المزخرفات', 'Your prompt has 4 words.', 'First point.', 'نقطة ثانية.', 'A quoted line.']) {
      // The reasoning's summary line and its opened text both.
      for (const element of screen.getAllByText(text)) expect(element.getAttribute('dir'), text).toBe('auto');
    }
    expect([...container.querySelectorAll('ul, blockquote')].map((block) => block.getAttribute('dir'))).toEqual(['auto', 'auto']);
  });
});

describe('English-only panels inside a right-to-left page', () => {
  it('keeps the share count in reading order and the debug log running left to right', () => {
    drawIn('ar', <ShareDialog messages={[{ role: 'user', content: 'hi' }]} onClose={() => {}} />);
    const count = screen.getByTestId('share-count').firstElementChild;
    expect([count?.tagName, count?.textContent]).toEqual(['BDI', DICTIONARIES.ar['share.messageCount_one'].replace('{{count}}', '1')]);
    cleanup();

    const entries = [
      { type: 'request' as const, message: 'Sending prompt: "اشرح المزخرفات..."', data: { conversationLength: 2 }, timestamp: 0 },
      { type: 'info' as const, message: 'مرحبا', timestamp: 1 },
    ];
    drawIn('ar', <DebugLogViewer entries={entries} filter="all" onFilter={() => {}} onClose={() => {}} />);
    expect(screen.getByRole('list').getAttribute('dir')).toBe('ltr');
    for (const entry of entries) expect(screen.getByText(entry.message).getAttribute('dir')).toBe('auto');
  });
});

const THREAD: ChatThread = {
  id: 'thread-1',
  title: 'How do closures work in Python?',
  messages: [{ role: 'user', content: 'How do closures work in Python?' }],
  createdAt: Date.now(),
  updatedAt: Date.now(),
};

describe('directions by language', () => {
  it.each([
    { language: 'en', arrow: '→', back: '←', badgeSide: 'right-1.5' },
    { language: 'he', arrow: '←', back: '→', badgeSide: 'left-1.5' },
    { language: 'ar', arrow: '←', back: '→', badgeSide: 'left-1.5' },
  ])('$language: onward arrows point $arrow, the ✓ badge sits at $badgeSide, numbers and names stay isolated', async ({ language, arrow, back, badgeSide }) => {
    const usage = drawIn(language, <UsagePanel remainingCredits={5} language={language} />);
    expect(screen.getByRole('link').textContent?.endsWith(` ${arrow}`)).toBe(true);
    expect(screen.getByTestId('credits-remaining').textContent).toContain('5');
    usage.unmount();

    installFakeCore({ history: [THREAD] });
    const sidebar = drawIn(
      language,
      <HistorySidebar changes={historyChanges()} onOpen={() => {}} onDelete={async () => {}} onNewChat={() => {}} onClose={() => {}} />,
    );
    expect((await screen.findByText(THREAD.title)).tagName).toBe('BDI');
    expect(screen.getByRole('button', { name: back })).toBeTruthy();
    sidebar.unmount();

    const languages = drawIn(language, <LanguageSelection appVersion="0.4.4" onConfirm={() => {}} />);
    const arabic = screen.getByRole('option', { name: /العربية/ });
    fireEvent.click(arabic);
    expect(arabic.getAttribute('dir')).toBe('rtl');
    expect(within(arabic).getByTestId('chosen-badge').className.split(' ')).toContain(badgeSide);
    fireEvent.click(screen.getByRole('option', { name: /English/ }));
    expect(within(screen.getByRole('option', { name: /English/ })).getByTestId('chosen-badge').className.split(' ')).toContain(badgeSide);
    expect(screen.getByText('Nimbo Zorbi Coding v0.4.4').getAttribute('dir')).toBe('ltr');
    languages.unmount();

    drawIn(
      language,
      <HeaderBar
        {...HEADER_ACTIONS}
        appVersion="0.4.4"
        connected
        remainingCredits={9.75}
        language={language}
        companion={{ name: 'Pip', species: 'axolotl', shiny: false, sprite: ' (o.o) ' }}
        settingsOpen={false}
      />,
    );
    expect(screen.getByTestId('app-version').getAttribute('dir')).toBe('ltr');
    expect(within(screen.getByTestId('companion-badge')).getByText('Pip').tagName).toBe('BDI');
  });
});

describe('the header at any width', () => {
  it('names every button by its label and gives it as a tooltip, so an icon alone still says what it does', () => {
    drawIn(
      'es',
      <HeaderBar {...HEADER_ACTIONS} appVersion="" connected={false} remainingCredits={null} language="es" companion={null} settingsOpen />,
    );
    const buttons = within(screen.getByRole('banner')).getAllByRole('button');
    const facts = buttons.map((button) => [button.getAttribute('aria-label'), button.getAttribute('title'), button.getAttribute('aria-pressed')]);
    const labels = buttons.map((button) => button.querySelector('.header-label')?.textContent?.trim());
    expect(facts.map(([name]) => name)).toEqual(labels);
    expect(facts.every(([name, title]) => name !== null && name !== '' && name === title)).toBe(true);
    expect(facts.map(([, , pressed]) => pressed)).toEqual([null, 'false', 'false', null, 'true']);
    expect(screen.getByRole('button', { name: 'Ajustes' })).toBeTruthy();
  });
});

/** The text of `element` with each isolate written as [text], to read which runs were isolated. */
function isolatesOf(element: Element): string {
  return [...element.childNodes]
    .map((node) => (node instanceof HTMLElement && node.tagName === 'BDI' && node.getAttribute('dir') === 'ltr' ? `[${node.textContent}]` : node.textContent))
    .join('');
}

describe('code-like words keep their order inside right-to-left text', () => {
  it('isolates them in the user bubble, the history row and a reply heading, and leaves code spans as they are', async () => {
    drawIn('ar', <MessageItem message={{ role: 'user', content: 'كيف أستخدم std::move في C++؟' }} index={0} onFeedback={() => {}} />);
    expect(isolatesOf(screen.getByText(/كيف أستخدم/))).toBe('كيف أستخدم [std::move] في [C++]؟');
    cleanup();

    drawIn(
      'ar',
      <ul>
        <ConversationRow
          summary={{ id: 't', title: 'ما الجديد في .NET و C#؟', message_count: 2, created_at: 0, updated_at: 0, provider: null, model: null }}
          mode="shown"
          takeFocus={false}
          onOpen={() => {}}
          onMode={() => {}}
          onRename={() => {}}
          onDelete={() => {}}
        />
      </ul>,
    );
    expect(isolatesOf(screen.getByText(/ما الجديد/))).toBe('ما الجديد في [.NET] و [C#]؟');
    cleanup();

    const content = '## شرح C++\n\nاستخدم `a+b` أو node.js';
    drawIn('ar', <MessageItem message={{ role: 'assistant', content, queryId: 'q', streaming: false }} index={0} onFeedback={() => {}} />);
    const heading = await screen.findByRole('heading', {}, { timeout: 15000 });
    expect(isolatesOf(heading)).toBe('شرح [C++]');
    const code = screen.getByText('a+b');
    expect([code.tagName, code.getAttribute('dir'), code.querySelector('bdi')]).toEqual(['CODE', 'ltr', null]);
    expect(isolatesOf(code.parentElement!)).toBe('استخدم a+b أو [node.js]');
  });
});

describe('the first-run privacy notice', () => {
  it.each(['ar', 'he', 'ja'])('is written in %s, with no English sentence left in it', (language) => {
    const { container } = drawIn(language, <PrivacyConsent onAccept={() => {}} />);
    fireEvent.click(screen.getAllByRole('button')[0]);
    const english = createI18n('en');
    const shown = container.textContent ?? '';
    for (const key of ['privacy.title', 'privacy.sentDetail', 'privacy.storageText', 'privacy.consent', 'privacy.accept']) {
      expect(shown).not.toContain(english.t(key));
      expect(shown).toContain(createI18n(language).t(key));
    }
    // The intro's bold part comes from the translation too.
    expect(container.querySelector('strong')?.textContent).not.toBe('chat messages and attached files');
    expect(screen.getByRole('link').getAttribute('dir')).toBe('ltr');
  });
});
