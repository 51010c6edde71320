import { describe, expect, it, vi } from 'vitest';
import { installFakeCore } from '../testSupport/fakeCore';
import { askEarly, companionAtStart, relayKeyAtStart, versionAtStart } from './startupRequests';

const commands = (invoke: ReturnType<typeof installFakeCore>['invoke']) => invoke.mock.calls.map(([command]) => command);

describe('the start-up requests', () => {
  it('are sent before anyone asks, each early answer serves once, and later asks go to the core', async () => {
    const core = installFakeCore({ version: '9.9.9', secrets: { quorvex_api_key: 'qvx_live_saved123' } });
    askEarly();
    expect(commands(core.invoke)).toEqual(['companion_status', 'app_version', 'secret_read']);

    await expect(versionAtStart()).resolves.toBe('9.9.9');
    await expect(relayKeyAtStart()).resolves.toBe('qvx_live_saved123');
    await expect(companionAtStart()).resolves.toMatchObject({ name: 'Pip' });
    expect(core.invoke).toHaveBeenCalledTimes(3);

    await versionAtStart();
    expect(commands(core.invoke).slice(3)).toEqual(['app_version']);
  });

  it('keep an early failure for whoever asks, without reporting it as unhandled', async () => {
    installFakeCore({ companion: null });
    const unhandled = vi.fn();
    process.on('unhandledRejection', unhandled);
    try {
      askEarly();
      await new Promise((resolve) => setTimeout(resolve, 10));
      expect(unhandled).not.toHaveBeenCalled();
      await expect(companionAtStart()).rejects.toBe('no companion');
    } finally {
      process.off('unhandledRejection', unhandled);
    }
  });

  it('are not sent outside the desktop application', async () => {
    askEarly();
    await expect(versionAtStart()).rejects.toThrow();
  });
});
