import { readdirSync, readFileSync } from 'node:fs';
import { join } from 'node:path';
import postcss from 'postcss';
import tailwindcss from 'tailwindcss';
import { describe, expect, it } from 'vitest';
import proseWithoutOptOut from '../../scripts/proseWithoutOptOut.js';
import config from '../../tailwind.config.js';

const root = join(__dirname, '..', '..');

function sourceFiles(folder: string): string[] {
  return readdirSync(folder, { withFileTypes: true }).flatMap((entry) =>
    entry.isDirectory() ? sourceFiles(join(folder, entry.name)) : /\.(tsx?|css|html)$/.test(entry.name) ? [join(folder, entry.name)] : [],
  );
}

describe('the typography styles without their opt-out check', () => {
  it('keep every rule and its weight, and lose only the check', async () => {
    const css = await postcss([tailwindcss({ ...config, content: [{ raw: '<div class="prose"><p>x</p><ul><li>y</li></ul></div>' }] }), proseWithoutOptOut()])
      .process('@tailwind components;', { from: undefined });
    expect(css.css).not.toContain('not-prose');
    expect(css.css).toContain('.prose :where(p) {');
    expect(css.css).toContain('.prose :where(ul > li)::marker');
    const untouched = await postcss([tailwindcss({ ...config, content: [{ raw: '<div class="prose"><p>x</p></div>' }] })])
      .process('@tailwind components;', { from: undefined });
    const rules = (text: string) => (text.match(/\{/g) ?? []).length;
    expect(rules(css.css)).toBe(rules(untouched.css));
  });

  it('is safe because nothing on the page opts out', () => {
    const users = [...sourceFiles(join(root, 'src')), join(root, 'index.html')]
      .filter((file) => !file.endsWith('proseStyles.test.ts'))
      .filter((file) => readFileSync(file, 'utf8').includes('not-prose'));
    expect(users).toEqual([]);
  });
});
