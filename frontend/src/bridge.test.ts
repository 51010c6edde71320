import { describe, expect, it, vi } from 'vitest';
import { failureText, invoke, isNative, listen, type LoomiInternals } from './bridge';

type Mocked<F extends (...args: never[]) => unknown> = ReturnType<typeof vi.fn<F>>;

function installBridge(
  overrides: { invoke?: Mocked<LoomiInternals['invoke']>; listen?: Mocked<LoomiInternals['listen']> } = {},
) {
  const bridge = {
    invoke: overrides.invoke ?? vi.fn<LoomiInternals['invoke']>().mockResolvedValue(null),
    listen: overrides.listen ?? vi.fn<LoomiInternals['listen']>().mockResolvedValue(() => {}),
    unlisten: vi.fn(),
  };
  window.__LOOMI_INTERNALS__ = bridge;
  return bridge;
}

describe('without the native bridge', () => {
  it('is not native, and every call rejects with a text naming what is unavailable', async () => {
    expect(isNative()).toBe(false);
    await expect(invoke('app_version')).rejects.toBe(
      'app_version is not available outside the Loomi runtime. Please launch the native app.',
    );
  });

  it('subscribes to nothing and hands back a harmless unlisten', async () => {
    const handler = vi.fn();
    const unlisten = await listen('stream-chunk', handler);
    expect(() => {
      unlisten();
      unlisten();
    }).not.toThrow();
    expect(handler).not.toHaveBeenCalled();
  });
});

describe('with the native bridge', () => {
  it('passes the command and its arguments through and resolves to the answer', async () => {
    const bridge = installBridge({
      invoke: vi.fn<LoomiInternals['invoke']>().mockResolvedValue({ query_id: 'q-1' }),
    });
    expect(isNative()).toBe(true);

    await expect(invoke('cancel_query', { queryId: 'q-1' })).resolves.toEqual({ query_id: 'q-1' });
    await invoke('companion_status');

    expect(bridge.invoke.mock.calls).toEqual([
      ['cancel_query', { queryId: 'q-1' }],
      ['companion_status', {}],
    ]);
  });

  it.each([
    ['a message string', 'Engine not initialized', 'Engine not initialized'],
    ['an Error', new Error('bridge closed'), 'bridge closed'],
    ['another value', 42, '42'],
  ])('rejects with the failure text when the core rejects with %s', async (_, reason, text) => {
    installBridge({ invoke: vi.fn<LoomiInternals['invoke']>().mockRejectedValue(reason) });
    await expect(invoke('query', { prompt: 'hi' })).rejects.toBe(text);
  });

  it('delivers payloads to the handler and ends the subscription exactly once', async () => {
    let deliver: (payload: unknown) => void = () => {};
    const stop = vi.fn();
    const bridge = installBridge({
      listen: vi.fn<LoomiInternals['listen']>().mockImplementation(async (_event, handler) => {
        deliver = handler;
        return stop;
      }),
    });
    const received: unknown[] = [];

    const unlisten = await listen<{ kind: string }>('stream-chunk', (chunk) => received.push(chunk));
    deliver({ kind: 'text_delta' });
    unlisten();
    unlisten();

    expect(bridge.listen).toHaveBeenCalledWith('stream-chunk', expect.any(Function));
    expect(received).toEqual([{ kind: 'text_delta' }]);
    expect(stop).toHaveBeenCalledTimes(1);
  });
});

describe('a failure as the user reads it', () => {
  it.each([
    ['the core message as it stands', 'Invalid API key', 'Invalid API key'],
    ['a page error with its "Error: " prefix', new Error('validateKey is not available'), 'Error: validateKey is not available'],
    ['a page error of another kind with its name', new TypeError('x is undefined'), 'TypeError: x is undefined'],
    ['any other value in its string form', 404, '404'],
  ])('is %s', (_, reason, text) => {
    expect(failureText(reason)).toBe(text);
  });
});
