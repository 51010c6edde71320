import { describe, expect, it } from 'vitest';
import { CLAUDE_MODELS } from './claude/claudeModels';
import { pickerChoices } from './choices';
import { newChatSettings, readLastChoice, writeLastChoice } from './lastChoice';

const label = (choice: { provider: string; model: string | null }) => `${choice.provider}:${choice.model ?? ''}`;

describe('the picker’s choices', () => {
  it('offers the relay first, the engine’s default before the listed Claude models, then each local model found', () => {
    const choices = pickerChoices({ engineModel: 'claude-default-9', useLocalModels: true, ollamaModels: ['llama3.2:3b'], mlxModels: ['qwen-mlx'] });
    expect(choices.map(label)).toEqual(['relay:', 'claude:claude-default-9', ...CLAUDE_MODELS.map((model) => `claude:${model}`), 'ollama:llama3.2:3b', 'mlx:qwen-mlx']);
  });

  it('lists the engine’s default once when it is one of the listed models, and no local model while the switch is off', () => {
    const choices = pickerChoices({ engineModel: CLAUDE_MODELS[1], useLocalModels: false, ollamaModels: ['llama3.2:3b'], mlxModels: ['qwen-mlx'] });
    expect(choices.map(label)).toEqual(['relay:', `claude:${CLAUDE_MODELS[1]}`, ...CLAUDE_MODELS.filter((_, index) => index !== 1).map((model) => `claude:${model}`)]);
  });
});

describe('the default for a new chat', () => {
  it('is the relay on a fresh profile, and the last choice after one, without a system prompt', () => {
    expect(newChatSettings()).toEqual({ provider: 'relay' });
    writeLastChoice({ provider: 'ollama', model: 'llama3.2:3b' });
    expect(newChatSettings()).toEqual({ provider: 'ollama', model: 'llama3.2:3b' });
    expect(localStorage.getItem('quorvex_chat_choice')).toBe('{"provider":"ollama","model":"llama3.2:3b"}');
  });

  it.each(['not json', '{"provider":"elsewhere","model":"x"}', '{"provider":"claude"}'])('falls back to the relay for a stored %s', (stored) => {
    localStorage.setItem('quorvex_chat_choice', stored);
    expect(readLastChoice()).toEqual({ provider: 'relay', model: null });
  });
});
