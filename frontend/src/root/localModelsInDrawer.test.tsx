// The local model's state belongs to the main view, not to the settings panel that shows it:
// closing the panel in the middle of an installation loses neither its result nor its output.
import { act, fireEvent, render, screen, within } from '@testing-library/react';
import { beforeEach, expect, it } from 'vitest';
import { held, INSTALL_PROGRESS, installLocalCore } from '../localModels/scriptedLocalCore';
import { App } from './App';

beforeEach(() => {
  for (const [key, value] of Object.entries({
    quorvex_privacy_accepted: 'true',
    quorvex_language_selected: 'true',
    quorvex_use_local_llm: '1',
  })) localStorage.setItem(key, value);
});

const toggleSettings = () => fireEvent.click(screen.getByRole('button', { name: /Settings/ }));
const drawer = () => within(screen.getByTestId('settings-drawer'));
const showSection = (name: string) => fireEvent.click(drawer().getByRole('tab', { name }));

it('keeps the status, the models and an installation running while the settings are closed', async () => {
  const installation = held<unknown>();
  let probes = 0;
  const core = installLocalCore({
    local_llm_probe: () => {
      probes += 1;
      return probes === 1
        ? { running: false, models: [], error: 'connection refused' }
        : { running: true, models: ['llama3.2:3b', 'qwen2.5-coder:7b'], error: null };
    },
    local_llm_install_ollama: () => installation.promise,
  });
  render(<App />);
  fireEvent.click(await screen.findByRole('button', { name: 'Start Chatting' }));
  await screen.findByRole('banner');
  if (!screen.queryByTestId('settings-drawer')) toggleSettings();
  showSection('Local models');

  fireEvent.click(drawer().getByRole('button', { name: 'Check connection' }));
  fireEvent.click(await drawer().findByRole('button', { name: 'Install Ollama for me' }));
  toggleSettings();
  expect(screen.queryByTestId('settings-drawer')).toBeNull();

  // The installer's output and its answer arrive while nothing of the panel is on screen.
  await act(async () => {
    core.emit(INSTALL_PROGRESS, '==> Downloading ollama');
    core.emit(INSTALL_PROGRESS, '==> Pouring ollama');
    installation.answer({ success: true, method: 'brew', exit_code: 0, stdout_tail: '', stderr_tail: '' });
  });

  toggleSettings();
  showSection('Local models');
  expect(await drawer().findByText('Ready')).toBeTruthy();
  expect(drawer().getByText('llama3.2:3b')).toBeTruthy();
  expect(drawer().getByText('qwen2.5-coder:7b')).toBeTruthy();
  expect(probes).toBe(2);
  showSection('Diagnostics');
  fireEvent.click(screen.getByRole('button', { name: /Debug Logs/ }));
  expect(await screen.findByText('[ollama-install] ==> Pouring ollama')).toBeTruthy();
});
