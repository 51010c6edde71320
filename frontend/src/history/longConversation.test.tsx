// A long conversation reopened from the store: it opens at its end with only its last messages
// read, earlier ones come as the list is scrolled up (the message on screen stays put), and
// everything that works on the open conversation (saving by position, the next prompt's context,
// a search hit far back, sharing) sees the whole of it.
import { act, fireEvent, render, screen, within } from '@testing-library/react';
import { beforeEach, describe, expect, it, vi } from 'vitest';
import { UNLOADED_HEIGHT } from '../chat/MessageList';
import { estimateHeight } from '../chat/windowing';
import type { ChatThread, ConversationMessage } from '../domain';
import { App } from '../root/App';
import { commandsCalled, installFakeCore } from '../testSupport/fakeCore';
import { OPENING_MESSAGES, PAGE_MESSAGES } from './earlierMessages';
import { SEARCH_DELAY_MS } from './useHistorySearch';

const COUNT = 1000;
const GAP = 16;
const PADDING_TOP = 20;
const VIEW_HEIGHT = 600;
const ID = 'thread-1760000000000-long01';

const long = (count: number): ConversationMessage[] =>
  Array.from({ length: count }, (_, index) =>
    index % 2 === 0
      ? { role: 'user', content: index === 10 ? 'Where did the zephyrine go?' : `Question ${index}` }
      : { role: 'assistant', content: `Answer ${index}\n\n${'A line of the answer.\n'.repeat(index % 7)}`, queryId: `q-${index}`, streaming: false },
  );

const thread = (messages: ConversationMessage[], id = ID, title = 'Long talk'): ChatThread => ({
  id,
  title,
  messages,
  createdAt: 1_760_000_000_000,
  updatedAt: 1_760_000_000_000,
});

const advance = (ms = 0) => act(() => vi.advanceTimersByTimeAsync(ms));
const drawnIndexes = () => [...document.querySelectorAll('article')].map((article) => Number(article.getAttribute('data-index')));

/**
 * jsdom lays nothing out: the list gets the layout the page estimates (every message at its
 * estimated height, each not loaded at the height counted for it), and a scroll position of its own.
 */
function layOut(all: readonly ConversationMessage[]) {
  const list = screen.getByTestId('message-list');
  let top = 0;
  const contentHeight = () => {
    let height = 2 * PADDING_TOP;
    const column = list.querySelector('.flex-col');
    for (const child of column ? [...column.children] : []) {
      const article = child.querySelector('article');
      const content = article ? (all[Number(article.getAttribute('data-index'))]?.content ?? article.textContent ?? '') : null;
      height += (content !== null ? estimateHeight(content) : parseFloat((child as HTMLElement).style.height)) + GAP;
    }
    return height;
  };
  Object.defineProperty(list, 'clientHeight', { configurable: true, get: () => VIEW_HEIGHT });
  Object.defineProperty(list, 'scrollHeight', { configurable: true, get: () => Math.max(VIEW_HEIGHT, contentHeight()) });
  Object.defineProperty(list, 'scrollTop', {
    configurable: true,
    get: () => top,
    set: (value: number) => {
      top = Math.max(0, Math.min(value, list.scrollHeight - VIEW_HEIGHT));
    },
  });
  return {
    list,
    scrollTo(value: number) {
      list.scrollTop = value;
      fireEvent.scroll(list);
    },
    atEnd: () => list.scrollHeight - list.scrollTop - VIEW_HEIGHT <= 24,
  };
}

/** Where message `index` starts in the list while messages before `loadedFrom` are not loaded. */
function topOf(all: readonly ConversationMessage[], loadedFrom: number, index: number): number {
  let top = PADDING_TOP;
  for (let row = 0; row < index; row += 1) top += (row < loadedFrom ? UNLOADED_HEIGHT : estimateHeight(all[row].content)) + GAP;
  return top;
}

/** A store whose reads of earlier messages wait until the test lets each of them through. */
function heldPages(core: ReturnType<typeof installFakeCore>) {
  const held: { args: unknown; release: () => void }[] = [];
  const real = core.invoke.getMockImplementation()!;
  core.invoke.mockImplementation((command, args) => {
    if (command !== 'history_messages') return real(command, args);
    return new Promise((resolve, reject) => held.push({ args, release: () => real(command, args).then(resolve, reject) }));
  });
  return held;
}

/** Each write: the conversation, where it starts, and its messages. */
const writes = (core: ReturnType<typeof installFakeCore>) =>
  (commandsCalled(core.invoke, 'history_save_messages') as { conversationId: string; startPosition: number; messages: unknown[] }[]).map(
    ({ conversationId, startPosition, messages }) => ({ conversationId, startPosition, messages }),
  );

async function openMainView(history: ChatThread[]) {
  localStorage.setItem('quorvex_privacy_accepted', 'true');
  localStorage.setItem('quorvex_language_selected', 'true');
  const queries: { params: { conversation?: unknown[] } }[] = [];
  const core = installFakeCore({
    secrets: { quorvex_api_key: 'qvx_live_abcdefgh' },
    history,
    query: (params: { conversation?: unknown[] }) => {
      queries.push({ params });
      return new Promise(() => {});
    },
  });
  render(<App />);
  await advance();
  fireEvent.click(screen.getByRole('button', { name: 'Start Chatting' }));
  await advance();
  return { core, queries };
}

async function openFromSidebar(title: string) {
  fireEvent.click(screen.getByRole('button', { name: /History/ }));
  await advance();
  fireEvent.click(within(screen.getByTestId('history-sidebar')).getByRole('button', { name: new RegExp(title) }));
  await advance();
  // The list reads its position once a frame.
  for (let frame = 0; frame < 3; frame += 1) await advance(16);
}

beforeEach(() => {
  vi.useFakeTimers();
});

describe('a long conversation opens at its end', () => {
  it.each([
    { count: COUNT, loadedFrom: COUNT - OPENING_MESSAGES, shown: COUNT - 1 },
    // Read whole: it opens where it always did, at its top.
    { count: OPENING_MESSAGES, loadedFrom: 0, shown: 0 },
  ])('with $count messages, reads from $loadedFrom on and shows message $shown', async ({ count, loadedFrom, shown }) => {
    const all = long(count);
    const { core } = await openMainView([thread(all)]);
    const layout = layOut(all);
    await openFromSidebar('Long talk');

    expect(commandsCalled(core.invoke, 'history_open')).toEqual([{ id: ID, tail: OPENING_MESSAGES }]);
    expect(commandsCalled(core.invoke, 'history_messages')).toEqual([]);
    const drawn = drawnIndexes();
    expect(drawn).toContain(shown);
    expect(Math.min(...drawn)).toBeGreaterThanOrEqual(loadedFrom);
    expect(screen.queryByTestId('earlier-room') !== null).toBe(loadedFrom > 0);
    expect(layout.atEnd()).toBe(loadedFrom > 0);
  });
});

describe('scrolling up reads earlier messages', () => {
  it('reads the page before the loaded ones, and the message that was first stays where it was on screen', async () => {
    const all = long(COUNT);
    const { core } = await openMainView([thread(all)]);
    const layout = layOut(all);
    await openFromSidebar('Long talk');
    const first = COUNT - OPENING_MESSAGES;

    // A little above the first loaded message: its start is 100 px below the view's top.
    layout.scrollTo(topOf(all, first, first) - 100);
    const onScreen = topOf(all, first, first) - layout.list.scrollTop;
    for (let frame = 0; frame < 3; frame += 1) await advance(16);

    expect(commandsCalled(core.invoke, 'history_messages')).toEqual([{ id: ID, beforePosition: first, limit: PAGE_MESSAGES }]);
    const now = first - PAGE_MESSAGES;
    expect(screen.queryAllByRole('article').length).toBeGreaterThan(0);
    expect(topOf(all, now, first) - layout.list.scrollTop).toBe(onScreen);
    expect(drawnIndexes()).toContain(first);
    expect(document.querySelector(`article[data-index="${first - 1}"]`)?.textContent).toContain(`Answer ${first - 1}`);
  });

  it('asks once while the store is slower than the frames, and takes no answer for a conversation already left', async () => {
    const all = long(COUNT);
    const other = long(4).map((message) => ({ ...message, content: `Other: ${message.content}` }));
    const { core } = await openMainView([thread(all), thread(other, 'thread-1760000000000-other1', 'Short talk')]);
    const held = heldPages(core);
    const layout = layOut(all);
    await openFromSidebar('Long talk');
    const first = COUNT - OPENING_MESSAGES;

    // Many frames and scroll events while the first page is on its way: one read.
    for (let step = 0; step < 12; step += 1) {
      layout.scrollTo(topOf(all, first, first) - 50 - step * 40);
      await advance(16);
    }
    expect(held.map((read) => read.args)).toEqual([{ id: ID, beforePosition: first, limit: PAGE_MESSAGES }]);
    const waiting = layout.list.scrollTop;
    expect(drawnIndexes().every((index) => index >= first)).toBe(true);

    // The page arrives: the next is asked for only after it, from where it left off.
    await act(async () => held[0].release());
    for (let frame = 0; frame < 3; frame += 1) await advance(16);
    expect(drawnIndexes()).toContain(first - 1);
    // The message that was first stays where it was on screen.
    expect(topOf(all, first - PAGE_MESSAGES, first) - layout.list.scrollTop).toBe(topOf(all, first, first) - waiting);
    expect(held).toHaveLength(1);

    // Up again, to the new loaded start: the next page is asked for from there.
    const next = first - PAGE_MESSAGES;
    layout.scrollTo(topOf(all, next, next) - 50);
    for (let frame = 0; frame < 3; frame += 1) await advance(16);
    expect(held.map((read) => (read.args as { beforePosition: number }).beforePosition)).toEqual([first, next]);

    // Another conversation is opened before that answer comes: it is not put into it.
    await openFromSidebar('Short talk');
    await act(async () => held[1].release());
    await advance(16);
    expect(screen.queryAllByRole('article').map((article) => article.textContent?.includes('Other:'))).toEqual([true, true, true, true]);
    expect(screen.queryByTestId('earlier-room')).toBeNull();
  });
});

describe('what works on the open conversation sees all of it', () => {
  it('saves at positions after the whole conversation and sends every message along', async () => {
    const all = long(COUNT);
    const { core, queries } = await openMainView([thread(all)]);
    layOut(all);
    await openFromSidebar('Long talk');

    fireEvent.change(screen.getByPlaceholderText('Ask anything...'), { target: { value: 'One more question' } });
    fireEvent.click(screen.getByRole('button', { name: 'Send' }));
    await advance();

    expect(writes(core)).toEqual([{ conversationId: ID, startPosition: COUNT, messages: [{ role: 'user', content: 'One more question', status: 'done' }] }]);
    const stored = core.history.threads().find((saved) => saved.id === ID)!;
    expect(stored.messages.length).toBe(COUNT + 1);
    expect(stored.messages.slice(0, COUNT).map((message) => message.content)).toEqual(all.map((message) => message.content));
    // The model is given the whole conversation before the prompt.
    expect(queries).toHaveLength(1);
    expect(queries[0].params.conversation).toHaveLength(COUNT);
    expect((queries[0].params.conversation as { content: string }[])[0].content).toBe('Question 0');
  });

  it('writes the next prompt after the whole conversation once earlier pages were read, and rewrites none of them', async () => {
    const all = long(COUNT);
    const { core } = await openMainView([thread(all)]);
    const layout = layOut(all);
    await openFromSidebar('Long talk');
    const first = COUNT - OPENING_MESSAGES;
    layout.scrollTo(topOf(all, first, first) - 100);
    for (let frame = 0; frame < 3; frame += 1) await advance(16);
    expect(drawnIndexes()).toContain(first - 1);

    fireEvent.change(screen.getByPlaceholderText('Ask anything...'), { target: { value: 'And after that?' } });
    fireEvent.click(screen.getByRole('button', { name: 'Send' }));
    await advance();
    expect(writes(core)).toEqual([{ conversationId: ID, startPosition: COUNT, messages: [{ role: 'user', content: 'And after that?', status: 'done' }] }]);
    expect(core.history.threads().find((saved) => saved.id === ID)!.messages.length).toBe(COUNT + 1);
  });

  it('reads the part a search hit leads to before showing it, and marks it', async () => {
    Element.prototype.scrollIntoView = vi.fn();
    const all = long(COUNT);
    const { core } = await openMainView([thread(all)]);
    layOut(all);
    fireEvent.click(screen.getByRole('button', { name: /History/ }));
    await advance();
    const sidebar = within(screen.getByTestId('history-sidebar'));
    fireEvent.change(sidebar.getByPlaceholderText('Search…'), { target: { value: 'zephyrine' } });
    await advance(SEARCH_DELAY_MS);
    fireEvent.click(within(sidebar.getByTestId('history-hits')).getByRole('button', { name: /Long talk/ }));
    await advance();
    for (let frame = 0; frame < 8; frame += 1) await advance(16);

    const first = COUNT - OPENING_MESSAGES;
    expect(commandsCalled(core.invoke, 'history_messages')).toEqual([{ id: ID, beforePosition: first, limit: first }]);
    const found = document.querySelector('article[data-index="10"]');
    expect(found?.textContent).toContain('zephyrine');
    expect(found?.parentElement?.classList.contains('message-found')).toBe(true);
  });

  it('reads the whole conversation before the share dialog shows it', async () => {
    const all = long(COUNT);
    const { core } = await openMainView([thread(all)]);
    layOut(all);
    await openFromSidebar('Long talk');
    const held = heldPages(core);

    fireEvent.click(screen.getByRole('button', { name: /Share/ }));
    await advance();
    expect(screen.queryByRole('dialog')).toBeNull();
    expect(held.map((read) => read.args)).toEqual([{ id: ID, beforePosition: COUNT - OPENING_MESSAGES, limit: COUNT - OPENING_MESSAGES }]);

    await act(async () => held[0].release());
    await advance();
    expect(screen.getByRole('dialog').textContent).toContain(`${COUNT} messages`);
  });
});
