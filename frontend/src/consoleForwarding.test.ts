import { afterEach, describe, expect, it, vi } from 'vitest';
import {
  FORWARD_LIMIT,
  FORWARD_WINDOW_MS,
  describeConsoleArguments,
  forwardConsoleToLog,
  type PageLogLevel,
} from './consoleForwarding';

function setUp(send = vi.fn(async (_level: PageLogLevel, _message: string) => null)) {
  const printed: [string, unknown[]][] = [];
  const target = {
    warn: (...values: unknown[]) => printed.push(['warn', values]),
    error: (...values: unknown[]) => printed.push(['error', values]),
  };
  const scope = new EventTarget() as unknown as Window;
  let clock = 1_000;
  const undo = forwardConsoleToLog(target, scope, send, () => clock);
  return { send, printed, target, scope, undo, advance: (ms: number) => (clock += ms) };
}

describe('console forwarding', () => {
  afterEach(() => vi.restoreAllMocks());

  it('describes console arguments as the console prints them side by side', () => {
    const cyclic: Record<string, unknown> = {};
    cyclic.self = cyclic;
    const withStack = new TypeError('x is undefined');
    withStack.stack = 'TypeError: x is undefined\n    at App (app.js:1:2)';
    const framesOnly = new RangeError('too deep');
    framesOnly.stack = 'walk@app.js:3:4';
    const noStack = new Error('plain');
    noStack.stack = undefined;
    const cases: [unknown[], string][] = [
      [['Failed to open:', 'no window'], 'Failed to open: no window'],
      [[withStack], 'TypeError: x is undefined\n    at App (app.js:1:2)'],
      [[framesOnly], 'RangeError: too deep\nwalk@app.js:3:4'],
      [[noStack], 'Error: plain'],
      [[{ code: 7, list: [1, 'a'] }, 3, null], '{"code":7,"list":[1,"a"]} 3 null'],
      [[undefined, cyclic, 10n], 'undefined [object Object] 10'],
      [[], ''],
    ];
    for (const [values, text] of cases) expect(describeConsoleArguments(values)).toBe(text);
  });

  it('prints as before and sends each warning and error to the log once', () => {
    const { send, printed, target, undo } = setUp();
    target.warn('slow', 2);
    target.error(new Error('boom'));
    expect(printed.map(([level]) => level)).toEqual(['warn', 'error']);
    expect(send.mock.calls.map(([level, message]) => [level, message.split('\n')[0]])).toEqual([
      ['warn', 'slow 2'],
      ['error', 'Error: boom'],
    ]);
    undo();
    target.error('after');
    expect(send).toHaveBeenCalledTimes(2);
    expect(printed).toHaveLength(3);
  });

  it('sends uncaught errors and unhandled rejections', () => {
    const { send, scope } = setUp();
    const failure = new Event('error') as ErrorEvent;
    Object.assign(failure, { message: 'Script error.', filename: 'loomi://localhost/assets/app.js', lineno: 4, colno: 9, error: null });
    scope.dispatchEvent(failure);
    const rejection = new Event('unhandledrejection');
    Object.assign(rejection, { reason: 'Query not found: q1' });
    scope.dispatchEvent(rejection);
    expect(send.mock.calls).toEqual([
      ['error', 'Uncaught Script error. (loomi://localhost/assets/app.js:4:9)'],
      ['error', 'Unhandled promise rejection: Query not found: q1'],
    ]);
  });

  it('keeps at most the limit in each window and then says how many it dropped', () => {
    const { send, target, advance } = setUp();
    for (let index = 0; index < FORWARD_LIMIT + 7; index += 1) target.error(`failure ${index}`);
    expect(send).toHaveBeenCalledTimes(FORWARD_LIMIT);
    advance(FORWARD_WINDOW_MS);
    target.warn('later');
    expect(send.mock.calls.slice(FORWARD_LIMIT)).toEqual([
      ['warn', '7 more page console messages were not logged'],
      ['warn', 'later'],
    ]);
  });

  it('neither loops nor throws when the core cannot be reached', async () => {
    const send = vi.fn((_level: PageLogLevel, message: string) => {
      if (message === 'sync') throw new Error('the bridge itself failed');
      return Promise.reject('no core');
    });
    const { target, printed } = setUp(send);
    target.error('first');
    await Promise.resolve();
    expect(() => target.error('sync')).not.toThrow();
    target.warn('next');
    expect(send).toHaveBeenCalledTimes(3);
    expect(printed).toHaveLength(3);
  });
});
