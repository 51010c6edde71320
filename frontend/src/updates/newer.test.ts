import { describe, expect, it } from 'vitest';
import { newer } from './newer';

describe('which version is newer', () => {
  it.each([
    ['0.10.0', '0.9.9', true],
    ['0.9.9', '0.10.0', false],
    ['1.0', '1.0.0', false],
    ['1.0.0', '1.0', false],
    ['1.0.1', '1.0', true],
    ['1.0', '1.0.1', false],
    ['0.4.4', '0.4.4', false],
    ['2', '1.99.99', true],
    ['0.1.0', '0.0.9', true],
    ['0.1.0', '0.1.0', false],
    // Parts that are not numbers count as 0.
    ['1.x.5', '1.0.4', true],
    ['1.beta', '1.0', false],
    ['1.0.0-rc1', '1.0.0', false],
  ])('%s over %s: %s', (a, b, expected) => {
    expect(newer(a, b)).toBe(expected);
  });
});
