// The shared stand-in core for component tests: the bridge contract's commands, and spies on the
// page's calls and subscriptions.
import { vi } from 'vitest';
import type { LoomiInternals } from '../bridge';
import { CONTRACT_COMMANDS } from '../contract';
import { installCoreStandIn, type CoreStandInSetup } from './coreStandIn.mjs';

export type FakeCoreOptions = Omit<CoreStandInSetup, 'commands'>;

export function installFakeCore(options: FakeCoreOptions = {}) {
  const core = installCoreStandIn({ commands: CONTRACT_COMMANDS, ...options });
  const invoke = vi.fn<LoomiInternals['invoke']>(core.invoke);
  const listen = vi.fn<LoomiInternals['listen']>(core.listen);
  window.__LOOMI_INTERNALS__ = { invoke, listen, unlisten: vi.fn() };
  return { invoke, listen, emit: core.emit, secrets: core.secrets, listeners: core.listeners, history: core.history };
}

export function commandsCalled(invoke: ReturnType<typeof installFakeCore>['invoke'], command: string) {
  return invoke.mock.calls.filter(([name]) => name === command).map(([, args]) => args);
}
