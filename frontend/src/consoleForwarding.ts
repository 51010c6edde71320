// Warnings and errors the page writes to its console, and errors nothing caught, go to the
// application's log as well, so a user's report carries what the page saw. The page's console
// itself is hidden inside the desktop window.
import { invoke } from './bridge';
import { commandName } from './contract';

const PAGE_LOG = commandName('page_log');

export type PageLogLevel = 'warn' | 'error';
export type SendToLog = (level: PageLogLevel, message: string) => Promise<unknown>;

/** At most this many messages reach the log in each window of FORWARD_WINDOW_MS; a loop that
 * fails on every frame must not flood the bridge. */
export const FORWARD_LIMIT = 50;
export const FORWARD_WINDOW_MS = 10_000;

const sendThroughBridge: SendToLog = (level, message) => invoke(PAGE_LOG, { level, message });

function describeOne(value: unknown): string {
  if (typeof value === 'string') return value;
  if (value instanceof Error) {
    const heading = `${value.name}: ${value.message}`;
    const stack = typeof value.stack === 'string' ? value.stack.trim() : '';
    // Chromium's stack begins with the heading, WebKit's holds only the frames.
    if (stack === '') return heading;
    return stack.startsWith(heading) ? stack : `${heading}\n${stack}`;
  }
  if (value === undefined || typeof value === 'function' || typeof value === 'symbol') return String(value);
  try {
    return JSON.stringify(value) ?? String(value);
  } catch {
    return String(value);  // a cycle or a BigInt
  }
}

/** The console's arguments as one text, the way the console prints them side by side. */
export function describeConsoleArguments(values: readonly unknown[]): string {
  return values.map(describeOne).join(' ');
}

/**
 * Wraps `target.warn` and `target.error` (which still print as before) and listens on `scope` for
 * uncaught errors and unhandled promise rejections; returns a function that undoes all of it.
 */
export function forwardConsoleToLog(
  target: Pick<Console, 'warn' | 'error'>,
  scope: Pick<Window, 'addEventListener' | 'removeEventListener'>,
  send: SendToLog = sendThroughBridge,
  now: () => number = Date.now,
): () => void {
  let windowStart = Number.NEGATIVE_INFINITY;
  let sentInWindow = 0;
  let dropped = 0;
  let sending = false;

  // The console has every message already; a core that cannot take one changes nothing.
  const trySend = (level: PageLogLevel, message: string) => {
    try {
      void send(level, message).catch(() => {});
    } catch {
      // as above
    }
  };

  const forward = (level: PageLogLevel, message: string) => {
    if (sending) return;  // a failure inside the forwarding itself is not forwarded again
    sending = true;
    try {
      const at = now();
      if (at - windowStart >= FORWARD_WINDOW_MS) {
        if (dropped > 0) trySend('warn', `${dropped} more page console messages were not logged`);
        windowStart = at;
        sentInWindow = 0;
        dropped = 0;
      }
      if (sentInWindow >= FORWARD_LIMIT) {
        dropped += 1;
        return;
      }
      sentInWindow += 1;
      trySend(level, message);
    } finally {
      sending = false;
    }
  };

  const originals = { warn: target.warn, error: target.error };
  const wrap = (level: PageLogLevel) =>
    function (this: unknown, ...values: unknown[]) {
      originals[level].apply(this ?? target, values);
      forward(level, describeConsoleArguments(values));
    };
  target.warn = wrap('warn');
  target.error = wrap('error');

  const onError = (event: Event) => {
    const failure = event as ErrorEvent;
    const where = failure.filename ? ` (${failure.filename}:${failure.lineno}:${failure.colno})` : '';
    const what = failure.error !== undefined && failure.error !== null ? describeOne(failure.error) : failure.message;
    forward('error', `Uncaught ${what}${where}`);
  };
  const onRejection = (event: Event) => {
    forward('error', `Unhandled promise rejection: ${describeOne((event as PromiseRejectionEvent).reason)}`);
  };
  scope.addEventListener('error', onError);
  scope.addEventListener('unhandledrejection', onRejection);

  return () => {
    target.warn = originals.warn;
    target.error = originals.error;
    scope.removeEventListener('error', onError);
    scope.removeEventListener('unhandledrejection', onRejection);
  };
}
