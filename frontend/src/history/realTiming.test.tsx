// The history against a stand-in that streams the way the core does, on real time: the relay
// answers a query only after its last chunk, Claude's engine answers {"query_id"} as its stream
// starts, and pieces come faster than the page draws frames. Whatever the flow and the back end,
// the history holds the prompt and what was shown of the reply exactly once, in its own
// conversation.
import { fireEvent, render, screen, waitFor } from '@testing-library/react';
import { describe, expect, it } from 'vitest';
import { App } from '../root/App';
import { commandsCalled, installFakeCore, type FakeCoreOptions } from '../testSupport/fakeCore';

const REPLY = Array.from({ length: 40 }, (_, index) => `Closures keep their surroundings, part ${index + 1}.`).join(' ');
const PROMPT = 'Explain closures';

interface Pace {
  pieceLength: number;
  pauseMs: number;
}

/** Each back end as the real core answers for it. */
const BACKENDS: { name: string; cancels: boolean; core: (pace: Pace) => FakeCoreOptions; choice?: object; writer: string }[] = [
  {
    name: 'the relay, answering after its last chunk',
    cancels: false,
    // The model the stand-in relay's stream names as it starts.
    writer: 'quorvex-api',
    core: (pace) => ({ query: { streamed: { reply: REPLY, ...pace } } }),
  },
  {
    name: 'Claude, answering its query id at once',
    cancels: true,
    core: (pace) => ({ direct: { reply: REPLY, ...pace } }),
    choice: { provider: 'claude', model: 'claude-sonnet-4-5' },
    writer: 'claude-sonnet-4-5',
  },
];

type Backend = (typeof BACKENDS)[number];

async function openChat(backend: Backend, pace: Pace) {
  (window as { __streamsEnded?: number }).__streamsEnded = 0;
  localStorage.setItem('quorvex_privacy_accepted', 'true');
  localStorage.setItem('quorvex_language_selected', 'true');
  if (backend.choice) localStorage.setItem('quorvex_chat_choice', JSON.stringify(backend.choice));
  const cancelled: string[] = [];
  const core = installFakeCore({
    secrets: { quorvex_api_key: 'qvx_live_abcdefgh', anthropic_api_key: 'sk-ant-abcdefgh' },
    cancel: (queryId) => cancelled.push(queryId),
    ...backend.core(pace),
  });
  render(<App />);
  fireEvent.click(await screen.findByRole('button', { name: 'Start Chatting' }));
  const composer = (await screen.findByPlaceholderText('Ask anything...')) as HTMLTextAreaElement;
  // The engine has its key once the start-up has handed it over.
  await waitFor(() => expect(commandsCalled(core.invoke, 'engine_status').length).toBeGreaterThan(0));
  fireEvent.change(composer, { target: { value: PROMPT } });
  fireEvent.click(screen.getByRole('button', { name: 'Send' }));
  const stored = () => core.history.threads().map((thread) => thread.messages.map((message) => [message.role, message.content]));
  const streamEnded = () => waitFor(() => expect((window as { __streamsEnded?: number }).__streamsEnded).toBe(1), { timeout: 5000 });
  /** The statuses of the reply's writes, in order. */
  const replyWrites = () =>
    commandsCalled(core.invoke, 'history_save_messages').flatMap((args) =>
      (args as { messages: { role: string; content: string; status: string }[] }).messages.filter((message) => message.role === 'assistant'),
    );
  return { core, stored, streamEnded, replyWrites, cancelled, composer };
}

const shownReply = () => document.querySelector('.assistant-bubble')?.textContent ?? '';

describe.each(BACKENDS)('the history on real time with $name', (backend) => {
  it('a reply in one burst: the prompt and the whole reply, never a part of it', async () => {
    const chat = await openChat(backend, { pieceLength: 5, pauseMs: 0 });
    await chat.streamEnded();
    await waitFor(() => expect(chat.stored()).toEqual([[['user', PROMPT], ['assistant', REPLY]]]));
    // Written once when it ends (and once more when the relay's answer brings its cost).
    expect(chat.replyWrites().length).toBeGreaterThan(0);
    expect(chat.replyWrites().every((message) => message.content === REPLY && message.status === 'done')).toBe(true);
  });

  it('Stop during the reply: the part shown, marked as stopped, and the server told when it can be', async () => {
    const chat = await openChat(backend, { pieceLength: 40, pauseMs: 15 });
    await waitFor(() => expect(shownReply().length).toBeGreaterThan(20));
    fireEvent.click(screen.getByRole('button', { name: 'Stop' }));
    const shown = shownReply();
    await chat.streamEnded();
    await waitFor(() => expect(chat.stored()).toEqual([[['user', PROMPT], ['assistant', shown], ['system', 'Request stopped by user.']]]));
    expect(REPLY.startsWith(shown) && shown.length < REPLY.length).toBe(true);
    expect(chat.replyWrites().at(-1)).toMatchObject({ content: shown, status: 'stopped' });
    // A stopped reply still names the model that was writing it.
    expect((chat.replyWrites().at(-1) as { model?: string }).model).toBe(backend.writer);
    expect(screen.getByTestId('reply-facts').textContent).toContain('Stopped');
    expect(chat.cancelled).toHaveLength(backend.cancels ? 1 : 0);
  });

  it('New Chat during the reply: the reply goes on whole into its own conversation; the new chat is empty and ready', async () => {
    const chat = await openChat(backend, { pieceLength: 40, pauseMs: 15 });
    await waitFor(() => expect(shownReply().length).toBeGreaterThan(20));
    fireEvent.click(screen.getByRole('button', { name: /New Chat/ }));
    expect(document.querySelectorAll('article')).toHaveLength(0);
    expect(screen.queryByTestId('streaming-indicator')).toBeNull();
    expect(chat.composer.disabled).toBe(false);
    expect(screen.getByRole('button', { name: 'Send' })).toBeTruthy();
    await chat.streamEnded();
    await waitFor(() => expect(chat.stored()).toEqual([[['user', PROMPT], ['assistant', REPLY]]]));
    expect(chat.replyWrites().at(-1)).toMatchObject({ content: REPLY, status: 'done' });
    expect(document.querySelectorAll('article')).toHaveLength(0);
    expect(chat.cancelled).toEqual([]);
  });
});
