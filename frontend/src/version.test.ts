import { readFileSync } from 'node:fs';
import { describe, expect, it } from 'vitest';

const read = (relative: string) => readFileSync(new URL(relative, import.meta.url), 'utf8');

/** The x.y.z of the top-level `project(quorvex_loomi VERSION x.y.z ...)` call, or null. */
function projectVersion(cmake: string): string | null {
  return /\bproject\(\s*quorvex_loomi\s[^)]*?\bVERSION\s+(\d+\.\d+\.\d+)\b/.exec(cmake)?.[1] ?? null;
}

describe('the version', () => {
  it.each([
    ['after the minimum CMake version', 'cmake_minimum_required(VERSION 3.25)\nproject(quorvex_loomi VERSION 1.2.3 LANGUAGES CXX)', '1.2.3'],
    ['spread over lines', 'project(\n  quorvex_loomi\n  LANGUAGES CXX\n  VERSION 0.10.0\n)', '0.10.0'],
    ['of this project only', 'project(other VERSION 9.9.9)\nproject(quorvex_loomi LANGUAGES CXX)', null],
  ])('is read from the project call %s', (_, cmake, version) => {
    expect(projectVersion(cmake)).toBe(version);
  });

  it('of the page is the project version', () => {
    const page = JSON.parse(read('../package.json')) as { version: string };
    const project = projectVersion(read('../../CMakeLists.txt'));
    expect(project).not.toBeNull();
    expect(page.version).toBe(project);
  });
});
