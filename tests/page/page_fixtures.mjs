// What the page's browser tests and benchmarks put around the page: the stand-in core, answering
// the commands of the bridge contract, and the local-storage entries of a finished first run.
import { readFileSync } from 'node:fs';
import { dirname, join, resolve } from 'node:path';
import { fileURLToPath } from 'node:url';
import { installCoreStandIn } from '../../frontend/src/testSupport/coreStandIn.mjs';

const repo = resolve(dirname(fileURLToPath(import.meta.url)), '..', '..');
const readJson = (...path) => JSON.parse(readFileSync(join(repo, ...path), 'utf8'));

const CONTRACT = readJson('contract', 'bridge.json');

/** The local-storage entries that take a new profile past the consent and language screens. */
export const FIRST_RUN_DONE = readJson('tests', 'support', 'first_run_done.json');

/**
 * The init script and its argument that install the stand-in core in a page before its own
 * scripts run; `setup` is the stand-in's (see frontend/src/testSupport/coreStandIn.d.mts) less
 * the contract's commands, which come from here.
 */
export function coreStandIn(setup = {}) {
  return { initScript: installCoreStandIn, initArg: { commands: CONTRACT.commands, ...setup } };
}
