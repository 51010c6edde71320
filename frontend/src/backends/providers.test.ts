// Each back end sends exactly the command and arguments its side of the core expects; the relay's
// are today's, unchanged. A blank system prompt is sent as none.
import { describe, expect, it } from 'vitest';
import { installFakeCore } from '../testSupport/fakeCore';
import type { ChatRequest } from './provider';
import { PROVIDERS } from './registry';

const CONVERSATION = [
  { role: 'user' as const, content: 'before' },
  { role: 'assistant' as const, content: 'reply' },
];
const CONTEXT = { relayKey: 'qvx_live_abcdefgh', ollamaBaseUrl: 'http://127.0.0.1:11434' };
const request = (model: string | null, systemPrompt: string | null): ChatRequest => ({ prompt: 'hi', conversation: CONVERSATION, systemPrompt, model });

const CASES = [
  {
    provider: 'relay',
    request: request(null, null),
    sent: ['quorvex_query', { params: { prompt: 'hi', api_key: 'qvx_live_abcdefgh', api_url: null, system_prompt: null, max_tokens: null, conversation: CONVERSATION } }],
  },
  {
    provider: 'relay',
    request: request(null, 'Be brief.'),
    sent: ['quorvex_query', { params: { prompt: 'hi', api_key: 'qvx_live_abcdefgh', api_url: null, system_prompt: 'Be brief.', max_tokens: null, conversation: CONVERSATION } }],
  },
  {
    provider: 'claude',
    request: request('claude-opus-4-1', 'Be brief.'),
    sent: ['query', { params: { prompt: 'hi', model: 'claude-opus-4-1', system_prompt: 'Be brief.', conversation: CONVERSATION } }],
  },
  {
    provider: 'claude',
    request: request(null, '   '),
    sent: ['query', { params: { prompt: 'hi', conversation: CONVERSATION } }],
  },
  {
    provider: 'ollama',
    request: request('llama3.2:3b', 'Be brief.'),
    sent: ['local_llm_chat', { model: 'llama3.2:3b', prompt: 'hi', conversation: CONVERSATION, system_prompt: 'Be brief.', baseUrl: 'http://127.0.0.1:11434', server: 'ollama' }],
  },
  {
    provider: 'mlx',
    request: request('mlx-community/Qwen2.5-7B', null),
    sent: ['local_llm_chat', { model: 'mlx-community/Qwen2.5-7B', prompt: 'hi', conversation: CONVERSATION, server: 'mlx' }],
  },
] as const;

describe('what each back end sends', () => {
  it.each(CASES)('$provider sends $sent.0 with its arguments', async ({ provider, request: sent, sent: [command, args] }) => {
    const core = installFakeCore({ query: () => ({ query_id: 'q-1', model: 'm', provider: 'relay' }), engine: {}, local: {} });
    // The engine takes a prompt once it has a key.
    await core.invoke('initialize', { params: { api_key: 'sk-ant-abcdefgh' } });
    core.invoke.mockClear();
    const answer = await PROVIDERS[provider].send(sent, CONTEXT);
    expect(core.invoke.mock.calls[0]).toEqual([command, args]);
    expect(typeof answer.queryId).toBe('string');
  });

  it.each(Object.values(PROVIDERS))('$id stops a query with cancel_query', async (provider) => {
    const cancelled: string[] = [];
    installFakeCore({ cancel: (queryId) => cancelled.push(queryId) });
    await provider.stop('q-7');
    expect(cancelled).toEqual(['q-7']);
  });

  it.each([
    ['claude', 'claude-sonnet-4-5', { claudeKeySaved: false }, 'claudeKey'],
    ['claude', 'claude-sonnet-4-5', { claudeKeySaved: true }, null],
    ['ollama', 'llama3.2:3b', { ollamaModels: ['qwen2.5-coder:7b'] }, 'localModelGone'],
    ['ollama', 'llama3.2:3b', { ollamaModels: ['llama3.2:3b'] }, null],
    ['mlx', 'qwen', { mlxModels: [] }, 'localModelGone'],
    ['relay', null, {}, null],
  ] as const)('%s with %s is unready for %o: %s', (id, model, known, expected) => {
    expect(PROVIDERS[id].unready(model, { claudeKeySaved: false, ollamaModels: [], mlxModels: [], ...known })).toBe(expected);
  });
});
