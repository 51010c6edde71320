import { describe, expect, it, vi } from 'vitest';
import type { LoomiInternals } from './bridge';
import {
  cancelQuery,
  getAppVersion,
  getCompanionInfo,
  installOllama,
  onInstallProgress,
  onStreamChunk,
  probeLocalLlm,
  sendQuery,
  validateKey,
} from './commands';

const query = { prompt: 'hi', api_key: 'k', api_url: null, system_prompt: null, max_tokens: null, conversation: [] };

describe('the command wrappers outside the desktop app', () => {
  it.each([
    ['validateKey', () => validateKey('qvx_live_1')],
    ['sendQuery', () => sendQuery(query)],
    ['cancelQuery', () => cancelQuery('q-1')],
    ['getCompanionInfo', () => getCompanionInfo()],
    ['getAppVersion', () => getAppVersion()],
  ])('%s fails with a text naming itself', async (name, call) => {
    await expect(call()).rejects.toThrow(
      new Error(`${name} is not available outside the Loomi runtime. Please launch the native app.`),
    );
  });

  it('answers the local-model probe and installer as a machine without the core would', async () => {
    await expect(probeLocalLlm(null)).resolves.toEqual({ running: false, models: [], base_url: 'http://127.0.0.1:11434' });
    await expect(probeLocalLlm('http://127.0.0.1:9999')).resolves.toMatchObject({ base_url: 'http://127.0.0.1:9999' });
    await expect(installOllama()).resolves.toEqual({
      success: false,
      method: 'unavailable',
      exit_code: null,
      stdout_tail: '',
      stderr_tail: 'Auto-install is only available inside the Loomi desktop app.',
    });
  });

  it('subscribes to nothing', async () => {
    const handler = vi.fn();
    const stops = await Promise.all([onStreamChunk(handler), onInstallProgress(handler)]);
    stops.forEach((stop) => stop());
    expect(handler).not.toHaveBeenCalled();
  });
});

describe('the command wrappers inside the desktop app', () => {
  function installBridge(answer: (command: string, args?: object) => unknown) {
    const invoke = vi.fn<LoomiInternals['invoke']>(async (command, args) => answer(command, args));
    const listen = vi.fn<LoomiInternals['listen']>(async () => () => {});
    window.__LOOMI_INTERNALS__ = { invoke, listen, unlisten: vi.fn() };
    return { invoke, listen };
  }

  it('call each command with its argument keys exactly', async () => {
    const bridge = installBridge((command) => (command === 'app_version' ? '0.4.4' : { query_id: 'q-1' }));
    await validateKey(' key ');
    await sendQuery(query);
    await cancelQuery('q-1');
    await expect(getAppVersion()).resolves.toBe('0.4.4');
    await probeLocalLlm(null);
    await onStreamChunk(() => {});
    await onInstallProgress(() => {});

    expect(bridge.invoke.mock.calls).toEqual([
      ['quorvex_validate_key', { apiKey: ' key ', apiUrl: null }],
      ['quorvex_query', { params: query }],
      ['cancel_query', { queryId: 'q-1' }],
      ['app_version', {}],
      ['local_llm_probe', { baseUrl: null }],
    ]);
    expect(bridge.listen.mock.calls.map(([event]) => event)).toEqual(['stream-chunk', 'local-llm-install-progress']);
  });

  it('pass the core rejection text on unchanged', async () => {
    installBridge(() => {
      throw 'Invalid API key';
    });
    await expect(validateKey('bad')).rejects.toBe('Invalid API key');
  });
});
