// A stand-in for the desktop core behind the bridge, for component tests: a keychain, the version,
// the companion and a key check whose answer each test chooses.
import { vi } from 'vitest';
import type { LoomiInternals } from '../bridge';

export interface FakeCoreOptions {
  secrets?: Record<string, string>;
  version?: string;
  companion?: object | null;
  /** The key check: return to accept, throw a string to reject. */
  validate?: (apiKey: string) => void | Promise<void>;
  /** The relay query: answer to resolve, throw a string to reject. Streams nothing by itself. */
  query?: (params: Record<string, unknown>) => unknown | Promise<unknown>;
  /** The cancel command; absent, it fails as a core without it does. */
  cancel?: (queryId: string) => void;
}

export function installFakeCore(options: FakeCoreOptions = {}) {
  const secrets = new Map(Object.entries(options.secrets ?? {}));
  const listeners = new Map<string, (payload: unknown) => void>();
  const invoke = vi.fn<LoomiInternals['invoke']>(async (command, args = {}) => {
    const values = args as Record<string, unknown>;
    switch (command) {
      case 'app_version':
        return options.version ?? '0.4.4';
      case 'companion_status':
        if (options.companion === null) throw 'no companion';
        return options.companion ?? { name: 'Pip', species: 'axolotl', shiny: true, sprite: ' (o.o) ' };
      case 'secret_save':
        secrets.set(values.name as string, values.value as string);
        return null;
      case 'secret_read':
        return secrets.get(values.name as string) ?? null;
      case 'secret_delete':
        secrets.delete(values.name as string);
        return null;
      case 'quorvex_validate_key':
        await options.validate?.(values.apiKey as string);
        return 'valid';
      case 'quorvex_query':
        if (!options.query) throw `command ${command} not found`;
        return options.query(values.params as Record<string, unknown>);
      case 'cancel_query':
        if (!options.cancel) throw `command ${command} not found`;
        options.cancel(values.queryId as string);
        return null;
      default:
        throw `command ${command} not found`;
    }
  });
  const listen = vi.fn<LoomiInternals['listen']>(async (event, handler) => {
    listeners.set(event, handler);
    return () => listeners.delete(event);
  });
  window.__LOOMI_INTERNALS__ = { invoke, listen, unlisten: vi.fn() };
  /** Delivers an event to the page as the core would. */
  const emit = (event: string, payload: unknown) => listeners.get(event)?.(payload);
  return { invoke, listen, secrets, listeners, emit };
}

export function commandsCalled(invoke: ReturnType<typeof installFakeCore>['invoke'], command: string) {
  return invoke.mock.calls.filter(([name]) => name === command).map(([, args]) => args);
}
