// The model picker in the main view: its choices come from the engine's status and the local
// servers' last checks, the choice is stored with the conversation and comes back with it, the
// last one is the default for a new chat, and a conversation whose local model is gone says so.
import { act, fireEvent, render, screen, waitFor, within } from '@testing-library/react';
import { describe, expect, it } from 'vitest';
import { App } from '../root/App';
import { commandsCalled, installFakeCore, type FakeCoreOptions } from '../testSupport/fakeCore';

const picker = () => screen.getByRole('combobox', { name: 'Model' }) as HTMLSelectElement;
const offered = () => within(picker()).getAllByRole('option').map((option) => option.textContent);

async function mainView(options: FakeCoreOptions, storage: Record<string, string> = {}) {
  for (const [key, value] of Object.entries({ quorvex_privacy_accepted: 'true', quorvex_language_selected: 'true', ...storage })) localStorage.setItem(key, value);
  const core = installFakeCore({ secrets: { quorvex_api_key: 'qvx_live_abcdefgh' }, cancel: () => {}, ...options });
  render(<App />);
  fireEvent.click(await screen.findByRole('button', { name: 'Start Chatting' }));
  await screen.findByPlaceholderText('Ask anything...');
  return core;
}

async function checkOllama() {
  fireEvent.click(screen.getByRole('button', { name: /Settings/ }));
  fireEvent.click(await screen.findByRole('tab', { name: 'Local models' }));
  fireEvent.click(await screen.findByRole('button', { name: 'Check connection' }));
  await screen.findByText('Ready');
  fireEvent.click(screen.getByRole('button', { name: 'Close settings' }));
}

async function sendAndFinish(core: ReturnType<typeof installFakeCore>, prompt: string) {
  fireEvent.change(screen.getByPlaceholderText('Ask anything...'), { target: { value: prompt } });
  fireEvent.click(screen.getByRole('button', { name: 'Send' }));
  await waitFor(() => expect(screen.getAllByTitle('Helpful')).toHaveLength(1), { timeout: 3000 });
  await waitFor(() => expect(core.history.threads()).toHaveLength(1));
}

describe('the model picker', () => {
  it('offers the relay, Claude’s models with the engine’s default, and the local models each server answered with', async () => {
    await mainView({ engine: { model: 'claude-default-9' }, local: { ollamaModels: ['llama3.2:3b'], mlxModels: ['qwen-mlx'] } });
    await waitFor(() => expect(offered()).toContain('Claude — claude-default-9'));
    expect(offered()[0]).toBe('Quorvex relay');
    expect(picker().value).toBe('relay:');
    expect(picker().title).toBe('The relay answers in one piece, so Stop here only stops showing the reply.');
    await waitFor(() => expect(offered()).toContain('MLX-LM — qwen-mlx'));
    // Ollama's models appear after its check found them.
    expect(offered().some((text) => text?.startsWith('Ollama'))).toBe(false);
    await checkOllama();
    expect(offered()).toContain('Ollama — llama3.2:3b');
  });

  it('sends with the conversation’s model, keeps the choice for new chats and brings it back when the conversation reopens', async () => {
    const core = await mainView({ local: { ollamaModels: ['llama3.2:3b'] }, direct: { reply: 'Local answer.', pauseMs: 0 } });
    await checkOllama();
    fireEvent.change(picker(), { target: { value: 'ollama:llama3.2:3b' } });
    await sendAndFinish(core, 'hello');
    expect(commandsCalled(core.invoke, 'local_llm_chat')).toHaveLength(1);
    expect(screen.getByTestId('reply-facts').textContent).toContain('llama3.2:3b');

    fireEvent.click(screen.getByRole('button', { name: /New Chat/ }));
    expect(picker().value).toBe('ollama:llama3.2:3b');
    fireEvent.change(picker(), { target: { value: 'relay:' } });
    expect(JSON.parse(localStorage.getItem('quorvex_chat_choice')!)).toEqual({ provider: 'relay', model: null });

    fireEvent.click(screen.getByRole('button', { name: /History/ }));
    fireEvent.click(await within(screen.getByTestId('history-sidebar')).findByRole('button', { name: /hello/ }));
    await waitFor(() => expect(picker().value).toBe('ollama:llama3.2:3b'));
    const saved = commandsCalled(core.invoke, 'history_save_messages').at(-1) as { settings?: object };
    expect(saved.settings).toEqual({ provider: 'ollama', model: 'llama3.2:3b' });

    // Another choice for the reopened conversation is kept at once, with nothing sent.
    fireEvent.change(picker(), { target: { value: 'claude:claude-sonnet-4-5' } });
    await waitFor(() =>
      expect(commandsCalled(core.invoke, 'history_save_messages').at(-1)).toMatchObject({ messages: [], settings: { provider: 'claude', model: 'claude-sonnet-4-5' } }),
    );
    fireEvent.click(screen.getByRole('button', { name: /New Chat/ }));
    fireEvent.click(screen.getByRole('button', { name: /History/ }));
    fireEvent.click(await within(screen.getByTestId('history-sidebar')).findByRole('button', { name: /hello/ }));
    await waitFor(() => expect(picker().value).toBe('claude:claude-sonnet-4-5'));
  });

  it('offers the models an earlier run’s check found before anything is checked again, until the address changes', async () => {
    await mainView({ local: { ollamaModels: ['llama3.2:3b'] } }, { quorvex_local_llm_found_models: JSON.stringify(['llama3.2:3b']) });
    expect(offered()).toContain('Ollama — llama3.2:3b');
    fireEvent.click(screen.getByRole('button', { name: /Settings/ }));
    fireEvent.change(await screen.findByDisplayValue('http://127.0.0.1:11434'), { target: { value: 'http://127.0.0.1:11500' } });
    expect(offered().some((text) => text?.startsWith('Ollama'))).toBe(false);
    expect(localStorage.getItem('quorvex_local_llm_found_models')).toBe('[]');
  });

  it('says so when a reopened conversation’s local model is gone, and sends nothing to it', async () => {
    const core = await mainView(
      { local: { ollamaModels: ['qwen2.5-coder:7b'] } },
      {},
    );
    await act(async () => {
      await core.invoke('history_save_messages', {
        conversationId: 'thread-1-abc',
        startPosition: 0,
        messages: [{ role: 'user', content: 'old prompt' }, { role: 'assistant', content: 'old reply' }],
        settings: { provider: 'ollama', model: 'llama3.2:3b' },
      });
    });
    await checkOllama();
    fireEvent.click(screen.getByRole('button', { name: /History/ }));
    fireEvent.click(await within(screen.getByTestId('history-sidebar')).findByRole('button', { name: /old prompt/ }));
    await waitFor(() => expect(picker().value).toBe('ollama:llama3.2:3b'));
    expect(screen.getByText('The model llama3.2:3b is not available any more. Pick another one to continue.')).toBeTruthy();
    expect(offered()).toContain('Ollama — llama3.2:3b (not available)');
    fireEvent.change(screen.getByPlaceholderText('Ask anything...'), { target: { value: 'more' } });
    fireEvent.click(screen.getByRole('button', { name: 'Send' }));
    expect(commandsCalled(core.invoke, 'local_llm_chat')).toEqual([]);
  });

  it('opens the settings at the Claude key’s field when Claude is picked without a key', async () => {
    await mainView({});
    fireEvent.change(picker(), { target: { value: 'claude:claude-sonnet-4-5' } });
    await waitFor(() => expect(document.activeElement?.id).toBe('claude-key-field'));
  });

  it('sends the conversation’s system prompt, set in its settings popover', async () => {
    const core = await mainView({ query: { streamed: { reply: 'ok', pauseMs: 0 } } });
    fireEvent.click(screen.getByRole('button', { name: /Chat settings/ }));
    fireEvent.change(screen.getByRole('textbox', { name: 'System prompt' }), { target: { value: 'Answer in French.' } });
    fireEvent.keyDown(screen.getByRole('textbox', { name: 'System prompt' }), { key: 'Escape' });
    expect(screen.queryByRole('dialog', { name: 'Chat settings' })).toBeNull();
    await sendAndFinish(core, 'hello');
    expect((commandsCalled(core.invoke, 'quorvex_query')[0] as { params: { system_prompt: string } }).params.system_prompt).toBe('Answer in French.');
  });
});
