import { act, fireEvent, render, screen } from '@testing-library/react';
import { I18nextProvider } from 'react-i18next';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import type { ConversationMessage } from '../domain';
import { createI18n } from '../i18n/setup';
import { MessageList } from './MessageList';
import { listChange } from './useFollowConversation';

const user = (content: string): ConversationMessage => ({ role: 'user', content });
const reply = (content: string, streaming = true): ConversationMessage => ({ role: 'assistant', content, queryId: 'q', streaming });
const system = (content: string): ConversationMessage => ({ role: 'system', content });

describe('what a change of the message list means for following it', () => {
  const question = user('why?');
  const answer = reply('because');
  const before = [question, answer];
  it.each([
    { what: 'the same list', after: before, change: 'none' },
    { what: 'a prompt sent', after: [...before, user('and then?')], change: 'sent' },
    { what: 'the first prompt of an empty chat', from: [], after: [question], change: 'sent' },
    { what: 'a reply growing', after: [question, reply('because of this')], change: 'arrived' },
    { what: 'a reply starting', from: [question], after: [question, answer], change: 'arrived' },
    { what: 'a note at the end', after: [...before, system('Request stopped by user.')], change: 'noted' },
    { what: 'a stopped reply and its note together', after: [question, reply('because', false), system('Request stopped by user.')], change: 'noted' },
    { what: 'a new chat', after: [], change: 'replaced' },
    { what: 'another conversation reopened', after: [user('other'), reply('thread')], change: 'replaced' },
    { what: 'a conversation reopened into an empty chat', from: [], after: [user('other'), reply('thread')], change: 'replaced' },
  ])('$what: $change', ({ from = before, after, change }) => {
    expect(listChange(from, after)).toBe(change);
  });
});

const VIEW_HEIGHT = 300;

/**
 * The list drawn with a stand-in layout, which jsdom does not have: each message is 100 px plus
 * one per character, and the scroll position is the list's own.
 */
function drawList(messages: ConversationMessage[]) {
  const i18n = createI18n('en');
  const shown = { messages };
  const view = () => (
    <I18nextProvider i18n={i18n}>
      <MessageList messages={shown.messages} companion={null} loading={false} onFeedback={() => {}} />
    </I18nextProvider>
  );
  const { rerender } = render(view());
  const list = screen.getByTestId('message-list');
  let top = 0;
  const contentHeight = () => shown.messages.reduce((sum, message) => sum + 100 + message.content.length, 0);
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
    show(next: ConversationMessage[]) {
      shown.messages = next;
      rerender(view());
    },
    atEnd: () => list.scrollHeight - list.scrollTop - VIEW_HEIGHT <= 24,
  };
}

const offer = () => screen.queryByRole('button', { name: '↓ New messages' });
// Animation frames come when the test says, so what the list decides after a frame never depends
// on how busy the machine is.
const frames = new Map<number, FrameRequestCallback>();
let lastFrame = 0;
beforeEach(() => {
  vi.stubGlobal('requestAnimationFrame', (callback: FrameRequestCallback) => {
    lastFrame += 1;
    frames.set(lastFrame, callback);
    return lastFrame;
  });
  vi.stubGlobal('cancelAnimationFrame', (id: number) => frames.delete(id));
});
afterEach(() => {
  vi.unstubAllGlobals();
  frames.clear();
});

/** The list decides after the next rendering update: two animation frames. */
const afterFrames = () =>
  act(() => {
    for (let frame = 0; frame < 2; frame += 1) {
      const due = [...frames.values()];
      frames.clear();
      due.forEach((callback) => callback(performance.now()));
    }
  });

describe('following the conversation on screen', () => {
  const long = 'x'.repeat(400);
  it.each([
    {
      what: 'a prompt sent while reading further up is brought into view',
      start: [user('q1'), reply(long, false), user('q2'), reply(long, false)],
      scroll: 0,
      next: (list: ConversationMessage[]) => [...list, user('q3')],
      offered: false,
      scrolledTo: 'end',
    },
    {
      what: 'a reply growing below the visible part is offered, the list stays put',
      start: [user('q1'), reply('short')],
      scroll: 0,
      next: (list: ConversationMessage[]) => [list[0], reply(`short${long}`)],
      offered: true,
      scrolledTo: 0,
    },
    {
      what: 'a reply that still fits on screen needs no offer',
      start: [user('q1'), reply('short')],
      scroll: 0,
      next: (list: ConversationMessage[]) => [list[0], reply('short and a little more')],
      offered: false,
      scrolledTo: 0,
    },
    {
      what: 'a message arriving while reading further up is offered, the list stays put',
      start: [user('q1'), reply(long, false), user('q2'), reply(long, false)],
      scroll: 120,
      next: (list: ConversationMessage[]) => [...list, system('Error: the relay is down')],
      offered: true,
      scrolledTo: 120,
    },
    {
      what: 'another conversation opened is shown from where it is, with no offer',
      start: [user('q1'), reply(long, false), user('q2'), reply(long, false)],
      scroll: 120,
      next: () => [user('other'), reply(long, false), user('more'), reply(long, false)],
      offered: false,
      scrolledTo: 120,
    },
  ])('$what', ({ start, scroll, next, offered, scrolledTo }) => {
    const drawn = drawList(start);
    drawn.scrollTo(scroll);
    act(() => drawn.show(next(start)));
    afterFrames();
    expect(offer() !== null).toBe(offered);
    if (scrolledTo === 'end') expect(drawn.atEnd()).toBe(true);
    else expect(drawn.list.scrollTop).toBe(scrolledTo);
  });

  it.each([
    { how: 'pressing "↓ New messages"', reach: () => fireEvent.click(offer()!) },
    { how: 'scrolling to the end by hand', reach: (drawn: ReturnType<typeof drawList>) => drawn.scrollTo(drawn.list.scrollHeight) },
  ])('the offer goes once the end is reached by $how, and comes back with more content', ({ reach }) => {
    const question = user('q1');
    const drawn = drawList([question, reply('short')]);
    act(() => drawn.show([question, reply(`short${long}`)]));
    afterFrames();
    expect(offer()).not.toBeNull();
    reach(drawn);
    expect(drawn.atEnd()).toBe(true);
    expect(offer()).toBeNull();
    act(() => drawn.show([question, reply(`short${long}${long}`)]));
    afterFrames();
    expect(offer()).not.toBeNull();
  });

  it.each([
    { what: 'a note after Stop, the reader where the sent prompt put them, is brought into view', scrolled: false, followed: true },
    { what: 'a note after Stop, the reader having scrolled up into the reply, is offered instead', scrolled: true, followed: false },
  ])('$what', ({ scrolled, followed }) => {
    const start = [user('q1'), reply(long, false)];
    const drawn = drawList(start);
    const question = user('q2');
    act(() => drawn.show([...start, question]));
    expect(drawn.atEnd()).toBe(true);
    act(() => drawn.show([...start, question, reply(`part${long}`)]));
    afterFrames();
    expect(offer()).not.toBeNull();
    if (scrolled) drawn.scrollTo(drawn.list.scrollTop - 50);
    const before = drawn.list.scrollTop;
    act(() => drawn.show([...start, question, reply(`part${long}`, false), system('Request stopped by user.')]));
    afterFrames();
    expect(drawn.atEnd()).toBe(followed);
    expect(offer() === null).toBe(followed);
    if (!followed) expect(drawn.list.scrollTop).toBe(before);
  });

  it('a finished reply counted at an estimated height until it is drawn needs no offer', () => {
    const question = user('q1');
    const drawn = drawList([question, reply('short')]);
    // As the browser counts a group it has not laid out yet: far taller, until the next frame.
    const real = Object.getOwnPropertyDescriptor(drawn.list, 'scrollHeight')!;
    Object.defineProperty(drawn.list, 'scrollHeight', { configurable: true, get: () => VIEW_HEIGHT + 600 });
    requestAnimationFrame(() => Object.defineProperty(drawn.list, 'scrollHeight', real));
    act(() => drawn.show([question, reply('short, and done', false)]));
    afterFrames();
    expect(offer()).toBeNull();
  });
});
