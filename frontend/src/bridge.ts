// Typed access to the desktop core through the bridge object the shell puts into every page of
// ours. In a plain browser the object is absent: calls fail with a readable text and event
// subscriptions do nothing, so the page still renders.

export type Unlisten = () => void;

/** The object the native shell installs as `window.__LOOMI_INTERNALS__`. */
export interface LoomiInternals {
  invoke(command: string, args?: object): Promise<unknown>;
  listen(event: string, handler: (payload: unknown) => void): Promise<Unlisten>;
  unlisten(...args: unknown[]): unknown;
}

declare global {
  interface Window {
    __LOOMI_INTERNALS__?: LoomiInternals;
  }
}

function internals(): LoomiInternals | undefined {
  return typeof window === 'undefined' ? undefined : window.__LOOMI_INTERNALS__;
}

/** True when the page runs inside the desktop application. */
export function isNative(): boolean {
  return internals() !== undefined;
}

/** The text a failed call carries; the core rejects with a plain message string. */
export function errorText(reason: unknown): string {
  if (typeof reason === 'string') return reason;
  if (reason instanceof Error) return reason.message;
  return String(reason);
}

/**
 * How a failed call reads to the user: the core's own message as it stands, or, for a failure of
 * the page itself (such as no core to call), the error as the browser prints it, "Error: " included.
 */
export function failureText(reason: unknown): string {
  return reason instanceof Error ? String(reason) : errorText(reason);
}

/** Why a call cannot be made in a plain browser, naming the operation asked for. */
export function unavailable(what: string): string {
  return `${what} is not available outside the Loomi runtime. Please launch the native app.`;
}

/**
 * Calls a core command with one argument object. Resolves to the command's JSON answer; rejects
 * with the failure text as a string (the core's message, or why the core cannot be reached).
 */
export async function invoke<T = unknown>(
  command: string,
  args: Record<string, unknown> = {},
): Promise<T> {
  const bridge = internals();
  if (!bridge) throw unavailable(command);
  try {
    return (await bridge.invoke(command, args)) as T;
  } catch (reason) {
    throw errorText(reason);
  }
}

/**
 * Subscribes to a core event. Resolves to a function that ends the subscription; calling it
 * more than once is harmless. Without the core nothing is subscribed.
 */
export async function listen<T = unknown>(
  event: string,
  handler: (payload: T) => void,
): Promise<Unlisten> {
  const bridge = internals();
  if (!bridge) return () => {};
  const stop = await bridge.listen(event, (payload) => handler(payload as T));
  let active = true;
  return () => {
    if (!active) return;
    active = false;
    stop();
  };
}
