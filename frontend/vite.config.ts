import { readFileSync } from 'node:fs';
import { resolve } from 'node:path';
import react from '@vitejs/plugin-react';
import { build, type LogLevel, type Plugin } from 'vite';
import { defineConfig } from 'vitest/config';

// Both documents are served from the root of the application's own scheme, so every reference
// is an absolute "/assets/..." path. The web view supports module preloading natively, so the
// polyfill stays out.
const shared = {
  base: '/',
  build: { target: 'es2020', modulePreload: { polyfill: false } },
} as const;

// Each page is its own bundle: one script and one stylesheet per document, never a chunk shared
// between them. Rollup splits modules that two inputs import into a common chunk, so the
// companion page is built in a second pass into the same folder once the main page is done.
function companionPage(): Plugin {
  let outDir = resolve(__dirname, 'dist');
  let logLevel: LogLevel = 'info';
  return {
    name: 'companion-page',
    apply: 'build',
    configResolved(config) {
      outDir = resolve(config.root, config.build.outDir);
      logLevel = config.logLevel ?? 'info';
    },
    async closeBundle() {
      await build({
        ...shared,
        configFile: false,
        root: __dirname,
        logLevel,
        build: {
          ...shared.build,
          outDir,
          emptyOutDir: false,
          rollupOptions: { input: { companion: resolve(__dirname, 'companion.html') } },
        },
      });
    },
  };
}

// The 34 dictionaries are most of the first script's weight. Vite turns a JSON file with an object
// at its top into one export per key, written out as a JavaScript object literal, which the
// engine must parse and build as code before the interface can start. A dictionary is only ever
// read whole (the text lookup imports each one's default), so it is shipped as its JSON text, which
// the engine reads several times faster than the same object as code, and which the page reads
// only for the languages it shows (i18n/dictionaries.ts).
function dictionariesAsJsonStrings(): Plugin {
  const dictionary = /[\\/]src[\\/]locales[\\/][^\\/]+\.json$/;
  return {
    name: 'dictionaries-as-json-strings',
    enforce: 'post',
    transform(_code, id) {
      if (!dictionary.test(id)) return null;
      const text = JSON.stringify(JSON.parse(readFileSync(id, 'utf8')));
      return { code: `export default ${JSON.stringify(text)};`, map: { mappings: '' } };
    },
  };
}

export default defineConfig({
  ...shared,
  plugins: [react(), companionPage(), dictionariesAsJsonStrings()],
  build: {
    ...shared.build,
    outDir: 'dist',
    emptyOutDir: true,
    rollupOptions: {
      input: { index: resolve(__dirname, 'index.html') },
    },
  },
  test: {
    environment: 'jsdom',
    include: ['src/**/*.test.{ts,tsx}'],
    setupFiles: ['src/testSupport/pageTestSetup.ts'],
  },
});
