// Test support: the shared stand-in core with the local-model commands and the relay's address
// scripted by the test; every other command answers as the stand-in does.
import { installFakeCore } from '../testSupport/fakeCore';

type Script = Partial<Record<'local_llm_probe' | 'local_llm_install_ollama' | 'quorvex_relay_info', (args: Record<string, unknown>) => unknown>>;

export const INSTALL_PROGRESS = 'local-llm-install-progress';

export function installLocalCore(script: Script) {
  const core = installFakeCore();
  const standard = core.invoke.getMockImplementation()!;
  core.invoke.mockImplementation(async (command, args) => {
    const own = script[command as keyof Script];
    return own ? own((args ?? {}) as Record<string, unknown>) : standard(command, args);
  });
  return core;
}

/** A call that answers only when the test says so. */
export function held<T>() {
  let answer!: (value: T) => void;
  let fail!: (reason: unknown) => void;
  const promise = new Promise<T>((resolve, reject) => {
    answer = resolve;
    fail = reject;
  });
  return { promise, answer, fail };
}
