import { describe, expect, it } from 'vitest';
import { createI18n } from '../i18n/setup';
import { failureAdvice } from './failureAdvice';

const t = createI18n('en').t;

describe('a back end’s failure as the chat tells it', () => {
  it.each([
    ['ollama', 'llama3.2:3b', 'Ollama not running at http://127.0.0.1:11434: connection refused', 'Ollama is not running: Ollama not running at http://127.0.0.1:11434: connection refused', 'openLocalModels'],
    ['ollama', 'llama3.2:3b', "model 'llama3.2:3b' not found, try pulling it first", "model 'llama3.2:3b' not found, try pulling it first\nFetch it with: ollama pull llama3.2:3b", undefined],
    ['mlx', 'qwen', 'could not connect to http://127.0.0.1:8080', 'The MLX-LM server is not running: could not connect to http://127.0.0.1:8080', 'openLocalModels'],
    ['claude', 'claude-sonnet-4-5', 'API returned 401: invalid x-api-key', 'The Claude key was refused: API returned 401: invalid x-api-key', 'openClaudeKey'],
    ['claude', 'claude-sonnet-4-5', 'API returned 529: overloaded', 'Error: API returned 529: overloaded', undefined],
    ['relay', null, 'API returned 401: bad key', 'Error: API returned 401: bad key', undefined],
  ] as const)('%s (%s): %s', (provider, model, error, content, action) => {
    const message = failureAdvice(t, provider, model, error);
    expect(message.content).toBe(content);
    expect(message.action).toBe(action);
  });
});
