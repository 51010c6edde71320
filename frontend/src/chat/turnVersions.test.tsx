// Edit and resend, regenerate and the versions' switch in the whole page, against a relay that
// answers the way the core does: the reply's pieces in one burst, faster than frames, and the
// query's answer only after its last chunk. What is sent to the core after switching versions is
// the version on screen; the history keeps the others and brings them back on reopening.
import { act, fireEvent, render, renderHook, screen, waitFor, within } from '@testing-library/react';
import { useRef, useState } from 'react';
import { describe, expect, it } from 'vitest';
import type { ConversationMessage } from '../domain';
import { createI18n } from '../i18n/setup';
import { App } from '../root/App';
import { initialMainViewState, type MainViewState } from '../root/mainViewState';
import { commandsCalled, installFakeCore } from '../testSupport/fakeCore';
import { declineEveryPrompt } from './jiraHook';
import { useChatController } from './useChatController';

interface Sent {
  prompt: string;
  conversation: { role: string; content: string }[];
}

/**
 * A relay whose reply names the prompt and how many replies came before it. With `hold`, a reply
 * sends its first piece and waits for `release`.
 */
function scriptedRelay() {
  const sent: Sent[] = [];
  let emit: (event: string, payload: unknown) => void = () => {};
  let release: (() => void) | null = null;
  let hold = false;
  const query = async ({ prompt, conversation }: Record<string, unknown>) => {
    sent.push({ prompt: prompt as string, conversation: (conversation as Sent['conversation']) ?? [] });
    const id = `q-${sent.length}`;
    const text = `Reply ${sent.length} to ${prompt as string}.`;
    const chunk = (fields: Record<string, unknown>) => emit('stream-chunk', { query_id: id, ...fields });
    const pieces = text.match(/.{1,4}/gs) ?? [];
    chunk({ event_type: 'message_start', model: 'quorvex-api' });
    chunk({ event_type: 'text_delta', text: pieces[0] });
    if (hold) await new Promise<void>((done) => (release = done));
    for (const piece of pieces.slice(1)) chunk({ event_type: 'text_delta', text: piece });
    chunk({ event_type: 'stream_complete', text, model: 'quorvex-api' });
    return { query_id: id, response: text, model: 'quorvex-api', provider: 'stand-in', remaining_credits: 5 };
  };
  return {
    sent,
    query,
    connect: (to: typeof emit) => (emit = to),
    holdNext: () => (hold = true),
    release: () => {
      hold = false;
      act(() => release?.());
    },
  };
}

async function openChat() {
  localStorage.setItem('quorvex_privacy_accepted', 'true');
  localStorage.setItem('quorvex_language_selected', 'true');
  const relay = scriptedRelay();
  const core = installFakeCore({ secrets: { quorvex_api_key: 'qvx_live_abcdefgh' }, query: relay.query });
  relay.connect(core.emit);
  render(<App />);
  fireEvent.click(await screen.findByRole('button', { name: 'Start Chatting' }));
  const composer = (await screen.findByPlaceholderText('Ask anything...')) as HTMLTextAreaElement;
  /** Sends from the composer and waits for the whole reply. */
  const send = async (text: string) => {
    fireEvent.change(composer, { target: { value: text } });
    fireEvent.click(screen.getByRole('button', { name: 'Send' }));
    await replied(relay.sent.length + 1, text);
  };
  return { core, relay, send, composer };
}

/** The texts on screen, message by message. */
const shown = () =>
  screen.queryAllByRole('article').map((article) => (article.querySelector('.assistant-bubble') ?? article.querySelector('div'))?.textContent);
const idle = () => waitFor(() => expect(document.querySelector('[data-testid="streaming-cursor"]')).toBeNull());
/** Reply `serial` to `prompt` is on screen, whole, the last message. */
const replied = async (serial: number, prompt: string) => {
  await waitFor(() => expect(shown().at(-1)).toBe(`Reply ${serial} to ${prompt}.`));
  await idle();
};
const articleAt = (index: number) => document.querySelector(`article[data-index="${index}"]`) as HTMLElement;
const switchAt = (index: number) => within(articleAt(index)).getByTestId('version-switch');

async function editPrompt(index: number, text: string, key: { key: string; shiftKey?: boolean }) {
  fireEvent.click(within(articleAt(index)).getByRole('button', { name: 'Edit' }));
  const field = within(articleAt(index)).getByRole('textbox', { name: 'Edit your message' }) as HTMLTextAreaElement;
  fireEvent.change(field, { target: { value: text } });
  fireEvent.keyDown(field, key);
  return field;
}

describe('editing a prompt', () => {
  it('Escape leaves it as it was; Enter sends it with what came before, and the old part is a version to switch back to', async () => {
    const chat = await openChat();
    await chat.send('First question');
    await chat.send('Second question');
    expect(shown()).toEqual(['First question', 'Reply 1 to First question.', 'Second question', 'Reply 2 to Second question.']);

    const field = await editPrompt(2, 'never sent', { key: 'Escape' });
    expect(field.isConnected).toBe(false);
    expect(shown()).toEqual(['First question', 'Reply 1 to First question.', 'Second question', 'Reply 2 to Second question.']);
    expect(chat.relay.sent).toHaveLength(2);

    // Shift+Enter is a new line in the editor, not a send; the composer's draft is left alone.
    fireEvent.change(chat.composer, { target: { value: 'a draft' } });
    const editor = await editPrompt(2, 'Second, rephrased', { key: 'Enter', shiftKey: true });
    expect(editor.isConnected).toBe(true);
    fireEvent.keyDown(editor, { key: 'Enter' });
    await waitFor(() => expect(shown()).toEqual(['First question', 'Reply 1 to First question.', 'Second, rephrased', 'Reply 3 to Second, rephrased.']));
    expect(chat.relay.sent[2]).toEqual({
      prompt: 'Second, rephrased',
      conversation: [
        { role: 'user', content: 'First question' },
        { role: 'assistant', content: 'Reply 1 to First question.' },
      ],
    });
    expect(chat.composer.value).toBe('a draft');
    expect(switchAt(2).textContent).toBe('‹2/2›');

    fireEvent.click(within(switchAt(2)).getByRole('button', { name: 'Previous version' }));
    expect(shown()).toEqual(['First question', 'Reply 1 to First question.', 'Second question', 'Reply 2 to Second question.']);
    expect(switchAt(2).textContent).toBe('‹1/2›');
    expect((within(switchAt(2)).getByRole('button', { name: 'Previous version' }) as HTMLButtonElement).disabled).toBe(true);

    // What goes next follows the version on screen.
    await chat.send('Third question');
    expect(chat.relay.sent[3]).toEqual({
      prompt: 'Third question',
      conversation: [
        { role: 'user', content: 'First question' },
        { role: 'assistant', content: 'Reply 1 to First question.' },
        { role: 'user', content: 'Second question' },
        { role: 'assistant', content: 'Reply 2 to Second question.' },
      ],
    });

    // The history holds the version on screen as rows, the other on its first message.
    await waitFor(() => expect(chat.core.history.threads()[0].messages).toHaveLength(6));
    const stored = chat.core.history.threads()[0].messages as unknown as ConversationMessage[];
    expect(stored[2].versions?.index).toBe(0);
    expect(stored[2].versions?.others.map((tail) => tail.map((message) => message.content))).toEqual([['Second, rephrased', 'Reply 3 to Second, rephrased.']]);

    // Reopened from the sidebar, the versions are there, and switching still works.
    fireEvent.click(screen.getByRole('button', { name: /New Chat/ }));
    fireEvent.click(screen.getByRole('button', { name: /History/ }));
    fireEvent.click(await within(await screen.findByTestId('history-sidebar')).findByRole('button', { name: /First question/ }));
    await waitFor(() => expect(shown()).toHaveLength(6));
    fireEvent.click(within(switchAt(2)).getByRole('button', { name: 'Next version' }));
    expect(shown()).toEqual(['First question', 'Reply 1 to First question.', 'Second, rephrased', 'Reply 3 to Second, rephrased.']);
    // The shorter version leaves no row of the longer one behind.
    await waitFor(() => expect(chat.core.history.threads()[0].messages).toHaveLength(4));
  });
});

describe('regenerating the last reply', () => {
  it('sends its prompt again with what came before it, and keeps the old reply as a version', async () => {
    const chat = await openChat();
    await chat.send('Name a colour');
    expect(screen.getAllByRole('button', { name: 'Regenerate' })).toHaveLength(1);
    fireEvent.click(within(articleAt(1)).getByRole('button', { name: 'Regenerate' }));
    await waitFor(() => expect(shown()).toEqual(['Name a colour', 'Reply 2 to Name a colour.']));
    expect(chat.relay.sent[1]).toEqual({ prompt: 'Name a colour', conversation: [] });
    expect(switchAt(1).textContent).toBe('‹2/2›');
    fireEvent.click(within(switchAt(1)).getByRole('button', { name: 'Previous version' }));
    expect(shown()).toEqual(['Name a colour', 'Reply 1 to Name a colour.']);
    await waitFor(() =>
      expect((chat.core.history.threads()[0].messages as unknown as ConversationMessage[]).map((message) => [message.content, message.versions?.index])).toEqual([
        ['Name a colour', undefined],
        ['Reply 1 to Name a colour.', 0],
      ]),
    );
  });

  it('while a reply streams, edit, regenerate and the switch wait', async () => {
    const chat = await openChat();
    await chat.send('Name a colour');
    fireEvent.click(within(articleAt(1)).getByRole('button', { name: 'Regenerate' }));
    await replied(2, 'Name a colour');
    await chat.send('Another one');
    chat.relay.holdNext();
    fireEvent.change(chat.composer, { target: { value: 'And a third' } });
    fireEvent.click(screen.getByRole('button', { name: 'Send' }));
    await waitFor(() => expect(document.querySelector('[data-testid="streaming-cursor"]')).not.toBeNull());

    const buttons = () =>
      ['Edit', 'Previous version', 'Next version'].flatMap((name) => screen.getAllByRole('button', { name }) as HTMLButtonElement[]);
    expect(buttons().length).toBeGreaterThanOrEqual(5);
    expect(buttons().every((button) => button.disabled)).toBe(true);
    expect(screen.queryAllByRole('button', { name: 'Regenerate' })).toHaveLength(0);

    chat.relay.release();
    await idle();
    expect(screen.getAllByRole('button', { name: 'Edit' }).every((button) => !(button as HTMLButtonElement).disabled)).toBe(true);
    expect(within(articleAt(5)).getByRole('button', { name: 'Regenerate' })).toBeTruthy();
    expect(commandsCalled(chat.core.invoke, 'quorvex_query')).toHaveLength(4);
  });
});

describe('editing the last prompt from elsewhere (a shortcut)', () => {
  /** The controller over a state of its own, as the root of the interface holds it. */
  function controller(start: Partial<MainViewState>) {
    return renderHook(() => {
      const [state, setState] = useState<MainViewState>(() => ({ ...initialMainViewState(), ...start }));
      const latest = useRef(state);
      latest.current = state;
      const update = (change: Partial<MainViewState> | ((current: MainViewState) => Partial<MainViewState>)) =>
        setState((current) => ({ ...current, ...(typeof change === 'function' ? change(current) : change) }));
      return useChatController({ state: latest, update, t: createI18n('en').t, jiraHook: declineEveryPrompt });
    });
  }
  const talk: ConversationMessage[] = [
    { role: 'user', content: 'one' },
    { role: 'assistant', content: 'One.' },
    { role: 'user', content: 'two' },
    { role: 'assistant', content: 'Two.' },
  ];

  it.each<[string, Partial<MainViewState>, boolean, number | null]>([
    ['opens the last prompt, numbered as the list numbers it', { messages: talk, earlierCount: 10 }, true, 12],
    ['answers false with no prompt', { messages: [{ role: 'system', content: 'hello' }] }, false, null],
    ['answers false while a reply streams', { messages: talk, loading: true }, false, null],
  ])('%s', (_, start, opened, editing) => {
    const { result } = controller(start);
    let answer = false;
    act(() => {
      answer = result.current.editLastPrompt();
    });
    expect(answer).toBe(opened);
    expect(result.current.turns.editing).toBe(editing);
  });

  it('in a long conversation opened at its end, an edit is found by its position and sends every message before it', async () => {
    const stored: ConversationMessage[] = [...talk, { role: 'user', content: 'three' }, { role: 'assistant', content: 'Three.' }];
    const sent: Record<string, unknown>[] = [];
    installFakeCore({
      history: [{ id: 'thread-1-long', title: 'one', messages: stored, createdAt: 1, updatedAt: 2 }],
      query: (params) => {
        sent.push(params);
        return { query_id: 'q-9', model: 'quorvex-api', provider: 'relay', remaining_credits: null };
      },
    });
    const { result } = controller({ messages: stored.slice(4), earlierCount: 4, conversationId: 'thread-1-long', apiKey: 'qvx_live_abcdefgh' });
    act(() => result.current.turns.startEdit(4));
    expect(result.current.turns.editing).toBe(4);
    await act(async () => result.current.turns.submitEdit(4, 'three, again'));
    await waitFor(() => expect(sent).toHaveLength(1));
    expect(sent[0]).toMatchObject({ prompt: 'three, again', conversation: talk.map(({ role, content }) => ({ role, content })) });
    expect(result.current.turns.editing).toBeNull();
  });
});
