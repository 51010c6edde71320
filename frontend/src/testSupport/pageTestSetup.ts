// Where every page test starts: empty storage; and what each leaves behind: nothing drawn, no
// core installed in the window, real timers and no spies. Vitest runs this before each test file.
import { cleanup } from '@testing-library/react';
import { afterEach, beforeEach, vi } from 'vitest';

beforeEach(() => localStorage.clear());

afterEach(() => {
  cleanup();
  delete window.__LOOMI_INTERNALS__;
  vi.useRealTimers();
  vi.restoreAllMocks();
});
