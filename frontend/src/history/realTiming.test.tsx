// The history against a stand-in that streams the way the core does, on real time: the relay
// answers a query only after its last chunk, and pieces come faster than the page draws frames.
// Whatever the flow, the history holds the prompt and what was shown of the reply exactly once.
import { fireEvent, render, screen, waitFor } from '@testing-library/react';
import { describe, expect, it } from 'vitest';
import { App } from '../root/App';
import { commandsCalled, installFakeCore } from '../testSupport/fakeCore';

const REPLY = Array.from({ length: 40 }, (_, index) => `Closures keep their surroundings, part ${index + 1}.`).join(' ');
const PROMPT = 'Explain closures';

async function openChat(streamed: { pieceLength: number; pauseMs: number }) {
  (window as { __streamsEnded?: number }).__streamsEnded = 0;
  localStorage.setItem('quorvex_privacy_accepted', 'true');
  localStorage.setItem('quorvex_language_selected', 'true');
  const core = installFakeCore({ secrets: { quorvex_api_key: 'qvx_live_abcdefgh' }, query: { streamed: { reply: REPLY, ...streamed } }, cancel: () => {} });
  render(<App />);
  fireEvent.click(await screen.findByRole('button', { name: 'Start Chatting' }));
  const composer = (await screen.findByPlaceholderText('Ask anything...')) as HTMLTextAreaElement;
  fireEvent.change(composer, { target: { value: PROMPT } });
  fireEvent.click(screen.getByRole('button', { name: 'Send' }));
  const stored = () => core.history.threads().map((thread) => thread.messages.map((message) => [message.role, message.content]));
  const streamEnded = () => waitFor(() => expect((window as { __streamsEnded?: number }).__streamsEnded).toBe(1), { timeout: 5000 });
  return { core, stored, streamEnded };
}

const shownReply = () => document.querySelector('.assistant-bubble')?.textContent ?? '';

describe('the history on real time, once per flow', () => {
  it('a reply in one burst: the prompt and the whole reply', async () => {
    const chat = await openChat({ pieceLength: 5, pauseMs: 0 });
    await chat.streamEnded();
    await waitFor(() => expect(chat.stored()).toEqual([[['user', PROMPT], ['assistant', REPLY]]]));
    const replies = commandsCalled(chat.core.invoke, 'history_save_messages').filter((args) =>
      (args as { messages: { role: string }[] }).messages.some((message) => message.role === 'assistant'),
    );
    expect(replies).toHaveLength(1);
  });

  it('Stop during the reply: the prompt, the part shown, and the stop', async () => {
    const chat = await openChat({ pieceLength: 40, pauseMs: 15 });
    await waitFor(() => expect(shownReply().length).toBeGreaterThan(20));
    fireEvent.click(screen.getByRole('button', { name: 'Stop' }));
    const shown = shownReply();
    await chat.streamEnded();
    await waitFor(() => expect(chat.stored()).toEqual([[['user', PROMPT], ['assistant', shown], ['system', 'Request stopped by user.']]]));
    expect(REPLY.startsWith(shown)).toBe(true);
  });

  it('New Chat during the reply: the part shown in the first conversation, the rest in the new one', async () => {
    const chat = await openChat({ pieceLength: 40, pauseMs: 15 });
    await waitFor(() => expect(shownReply().length).toBeGreaterThan(20));
    fireEvent.click(screen.getByRole('button', { name: /New Chat/ }));
    await chat.streamEnded();
    await waitFor(() => expect(chat.stored()).toHaveLength(2));
    await waitFor(() => {
      const [rest, first] = chat.stored();
      expect(first[0]).toEqual(['user', PROMPT]);
      expect(first).toHaveLength(2);
      expect(rest).toHaveLength(1);
      expect(first[1][1] + rest[0][1]).toBe(REPLY);
    });
  });
});
