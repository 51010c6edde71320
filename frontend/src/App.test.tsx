import { cleanup, render, screen } from '@testing-library/react';
import { afterEach, describe, expect, it, vi } from 'vitest';
import { App } from './App';

afterEach(() => {
  cleanup();
  delete window.__LOOMI_INTERNALS__;
  vi.restoreAllMocks();
});

function installBridge(invoke: (command: string, args?: object) => Promise<unknown>) {
  window.__LOOMI_INTERNALS__ = {
    invoke: vi.fn(invoke),
    listen: vi.fn(async () => () => {}),
    unlisten: vi.fn(),
  };
}

describe('App', () => {
  it('shows the product title and the version the core reports', async () => {
    installBridge(async (command) => (command === 'app_version' ? '0.4.4' : null));
    render(<App />);

    expect(screen.getByRole('heading', { level: 1 }).textContent).toBe('Nimbo Zorbi Coding');
    expect((await screen.findByTestId('app-version')).textContent).toBe('Version 0.4.4');
  });

  it('explains that the core is unreachable in a plain browser', () => {
    render(<App />);

    expect(screen.getByRole('note').textContent).toMatch(/core is not reachable/);
    expect(screen.queryByTestId('app-version')).toBeNull();
  });

  it('shows the core message when the version request fails', async () => {
    vi.spyOn(console, 'error').mockImplementation(() => {});
    installBridge(async () => {
      throw 'command app_version not found';
    });
    render(<App />);

    expect((await screen.findByRole('alert')).textContent).toBe('command app_version not found');
    expect(screen.queryByTestId('app-version')).toBeNull();
  });
});
