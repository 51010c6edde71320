import { act, fireEvent, render, screen, waitFor, within } from '@testing-library/react';
import { I18nextProvider } from 'react-i18next';
import { describe, expect, it, vi } from 'vitest';
import { MessageItem } from '../chat/MessageItem';
import { createI18n } from '../i18n/setup';
import type { ConversationMessage } from '../domain';
import AssistantContent from './AssistantContent';
import { reasoningSummary, splitReasoning } from './reasoning';
import { installImageHost, PIXEL } from './fakeImageHost';

function renderBody(body: string) {
  return render(<AssistantContent body={body} streaming={false} />).container;
}

async function renderMessage(content: string) {
  const message: ConversationMessage = { role: 'assistant', content, queryId: 'q', streaming: false };
  const view = render(
    <I18nextProvider i18n={createI18n('en')}>
      <MessageItem message={message} index={0} onFeedback={() => {}} />
    </I18nextProvider>,
  );
  // The renderer is loaded on first use; until then the text stands plain.
  await waitFor(() => expect(view.container.querySelector('.prose > p.whitespace-pre-wrap')).toBeNull());
  return view.container;
}

const all = (root: HTMLElement, selector: string) => Array.from(root.querySelectorAll<HTMLElement>(selector));

describe('markdown is drawn safely, as GitHub draws it', () => {
  it.each([
    {
      case: 'a script-scheme link loses its address',
      input: '[click me](javascript:alert(1)) and [ok](https://example.com/a)',
      check: (root: HTMLElement) => {
        const [bad, good] = all(root, 'a');
        expect(bad.textContent).toBe('click me');
        expect(bad.hasAttribute('href')).toBe(false);
        expect(good.getAttribute('href')).toBe('https://example.com/a');
      },
    },
    {
      case: 'image addresses keep only http and https; a kept one from elsewhere waits for a click',
      input: '![a](data:image/png;base64,AAAA) ![b](https://example.com/b.png)',
      check: async (root: HTMLElement) => {
        const host = installImageHost({ 'https://example.com/b.png': { dataUrl: PIXEL } });
        const sources = () => all(root, 'img').map((image) => image.getAttribute('src'));
        expect(sources()).toEqual([null]);
        fireEvent.click(within(root).getByRole('button', { name: 'Load image' }));
        // The core fetches it and hands it over inline; the page never asks the host itself.
        await waitFor(() => expect(sources()).toEqual([null, PIXEL]));
        expect(host.asked()).toEqual(['https://example.com/b.png']);
      },
    },
    {
      case: 'inline HTML tags are dropped, their text kept unformatted',
      input: 'say <b>bold</b> and <span onclick="x()">plain</span> <img src=x onerror=alert(1)>',
      check: (root: HTMLElement) => {
        expect(all(root, 'b, span, img, [onclick], [onerror]')).toEqual([]);
        expect(root.textContent?.trim()).toBe('say bold and plain');
      },
    },
    {
      case: 'a block of HTML is dropped with its content, scripts included',
      input: '<div>\nhidden words\n</div>\n\n<script>alert(1)</script>\n\nvisible',
      check: (root: HTMLElement) => {
        expect(root.textContent?.trim()).toBe('visible');
        expect(all(root, '.md-block > *').map((element) => element.tagName)).toEqual(['P']);
      },
    },
    {
      case: 'a fence marked python shows "python" in its header',
      input: '```python\ndef f():\n    return 1\n```',
      check: (root: HTMLElement) => {
        const block = root.querySelector<HTMLElement>('.code-block')!;
        expect(block.dataset.language).toBe('python');
        expect(block.firstElementChild?.textContent).toBe('pythonCopySave');
        expect(block.querySelector('code')?.textContent).toBe('def f():\n    return 1');
      },
    },
    {
      case: 'a fence without a language has no header: a chip inside preformatted text',
      input: '```\nplain text\n```',
      check: (root: HTMLElement) => {
        expect(root.querySelector('.code-block')).toBeNull();
        expect(root.querySelector('pre > code.inline-code')?.textContent).toBe('plain text\n');
      },
    },
    {
      case: 'a fence marked c++ is in the language c',
      input: '```c++\nint main() {}\n```',
      check: (root: HTMLElement) => expect(root.querySelector<HTMLElement>('.code-block')?.dataset.language).toBe('c'),
    },
    {
      case: 'inline code is a chip',
      input: 'call `run()` now',
      check: (root: HTMLElement) => expect(root.querySelector('p > code.inline-code')?.textContent).toBe('run()'),
    },
    {
      case: 'footnote ids are prefixed and their links still land',
      input: 'A claim[^1].\n\n[^1]: The source.',
      check: (root: HTMLElement) => {
        const reference = root.querySelector<HTMLAnchorElement>('sup a')!;
        const target = reference.getAttribute('href')!.slice(1);
        expect(target).toBe('user-content-fn-1');
        expect(root.querySelector(`[id="${target}"]`)?.textContent).toContain('The source.');
        expect(all(root, '[id]').every((element) => element.id.startsWith('user-content-'))).toBe(true);
      },
    },
    {
      case: 'tables, strikethrough, task lists and bare addresses',
      input: '| a | b |\n|---|---|\n| 1 | 2 |\n\n~~gone~~\n\n- [x] done\n- [ ] todo\n\nsee www.example.com or me@example.com',
      check: (root: HTMLElement) => {
        expect(all(root, 'table td').map((cell) => cell.textContent)).toEqual(['1', '2']);
        expect(root.querySelector('del')?.textContent).toBe('gone');
        const boxes = all(root, 'input') as HTMLInputElement[];
        expect(boxes.map((box) => [box.type, box.disabled, box.checked])).toEqual([
          ['checkbox', true, true],
          ['checkbox', true, false],
        ]);
        expect(all(root, 'a').map((link) => link.getAttribute('href'))).toEqual(['http://www.example.com', 'mailto:me@example.com']);
      },
    },
  ])('$case', async ({ input, check }) => {
    await check(renderBody(input));
  });

  it('colours known languages with the dark theme, grammar loaded on first use', async () => {
    const root = renderBody('```py\ndef f():\n    return "s"\n```');
    // Tokens are coloured inline, one span per token.
    const colourOf = (text: string) => all(root, 'code span.token').find((token) => token.textContent === text)?.style.color;
    await waitFor(() => expect(colourOf('def')).toBe('rgb(86, 156, 214)'), { timeout: 5000 });
    expect(colourOf('"s"')).toBe('rgb(206, 145, 120)');
    expect(colourOf('f')).toBe('rgb(220, 220, 170)');
    expect(root.querySelector<HTMLElement>('.code-block pre')?.style.background).toContain('rgb(30, 30, 30)');
  });
});

describe('the Copy button', () => {
  it('copies the code without its final line break and says so for 2 s', async () => {
    const writeText = vi.fn(async () => {});
    Object.defineProperty(navigator, 'clipboard', { value: { writeText }, configurable: true });
    const root = renderBody('```sh\necho hi\n\n```');
    vi.useFakeTimers();
    const copy = within(root).getByRole('button', { name: 'Copy' });
    await act(async () => fireEvent.click(copy));
    expect(writeText).toHaveBeenCalledWith('echo hi\n');
    expect(copy.textContent).toBe('✓ Copied');
    await act(() => vi.advanceTimersByTimeAsync(1990));
    expect(copy.textContent).toBe('✓ Copied');
    await act(() => vi.advanceTimersByTimeAsync(10));
    expect(copy.textContent).toBe('Copy');
  });
});

describe('reasoning', () => {
  it.each([
    { content: '<thinking>\n plan \n</thinking>  \n answer', reasoning: 'plan', body: 'answer' },
    { content: ' <thinking>plan</thinking> answer', reasoning: null, body: ' <thinking>plan</thinking> answer' },
    { content: '<thinking>still thinking', reasoning: null, body: '<thinking>still thinking' },
    { content: 'text <thinking>x</thinking>', reasoning: null, body: 'text <thinking>x</thinking>' },
  ])('splits $content', ({ content, reasoning, body }) => {
    expect(splitReasoning(content)).toEqual({ reasoning, body });
  });

  it.each([
    { reasoning: 'short plan', summary: 'short plan' },
    { reasoning: 'line one\nline two', summary: 'line one line two' },
    { reasoning: 'y'.repeat(80), summary: 'y'.repeat(80) },
    { reasoning: `${'z'.repeat(80)}!`, summary: `${'z'.repeat(80)}…` },
    { reasoning: `${'a'.repeat(78)}\n\nrest`, summary: `${'a'.repeat(78)}…` },
  ])('summarises $reasoning.length characters', ({ reasoning, summary }) => {
    expect(reasoningSummary(reasoning)).toBe(summary);
  });

  it('shows a closed block above the bubble that opens on demand', async () => {
    const root = await renderMessage('<thinking>\nA short plan.\n</thinking>  The answer.');
    const toggle = within(root).getByRole('button', { name: /A short plan\./ });
    expect(toggle.textContent).toBe('💭▸A short plan.');
    expect(toggle.getAttribute('aria-expanded')).toBe('false');
    const body = document.getElementById(toggle.getAttribute('aria-controls')!)!;
    expect(body.getAttribute('aria-hidden')).toBe('true');
    expect(root.querySelector('.assistant-bubble')?.textContent).toBe('The answer.');
    fireEvent.click(toggle);
    expect(toggle.getAttribute('aria-expanded')).toBe('true');
    expect(toggle.textContent).toBe('💭▾A short plan.');
    expect(body.getAttribute('aria-hidden')).toBe('false');
  });

  it('with a space before the tag has no block: the tags go, the reasoning runs into the answer', async () => {
    const root = await renderMessage(' <thinking>plan</thinking> answer');
    expect(screen.queryByRole('button', { expanded: false })).toBeNull();
    expect(root.querySelector('.assistant-bubble')?.textContent).toBe('plan answer');
  });
});
