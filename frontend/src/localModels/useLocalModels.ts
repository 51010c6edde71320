// The local model's actions: the switch and the address (both stored at once), the connection
// check, the Ollama installation with its output going to the debug log, and the setup concierge.
// Nothing checks by itself: only Check connection and a finished installation do.
import { useRef, type MutableRefObject } from 'react';
import { errorText, type Unlisten } from '../bridge';
import { installOllama, onInstallProgress, probeLocalLlm } from '../commands';
import type { DebugEntryType } from '../debugLog';
import type { UpdateState } from '../domain';
import { STORAGE_KEYS, writeSetting } from '../storage';
import { askConcierge, conciergeFailureMessage } from './conciergeRequest';
import { effectiveBaseUrl, type LocalModelState } from './localModelState';

/** Appends one entry to the page's debug log. */
export type DebugSink = (entry: { type: DebugEntryType; message: string; data?: unknown }) => void;

export const INSTALL_LINE_PREFIX = '[ollama-install] ';

interface Options {
  /** The state of the last render. */
  state: MutableRefObject<LocalModelState>;
  update: UpdateState<LocalModelState>;
  /** The relay key the chat uses; the concierge is a relay service too. */
  apiKey: string;
  log: DebugSink;
  /** Told to the concierge as this machine's platform. */
  userAgent?: () => string;
}

const browserUserAgent = () => (typeof navigator === 'undefined' ? '' : navigator.userAgent);

export function useLocalModels({ state, update, apiKey, log, userAgent = browserUserAgent }: Options) {
  // Counts the changes of the switch and the address. A check speaks only for the address it was
  // given, so its answer is dropped when either changed while it ran.
  const changes = useRef(0);

  const switchLocalLlm = (on: boolean) => {
    changes.current += 1;
    writeSetting(STORAGE_KEYS.useLocalLlm, on ? '1' : '0');
    update({ useLocalLlm: on, localLlmStatus: 'idle', localLlmModels: [] });
  };

  /** The models found last stay on show until the next check. */
  const editBaseUrl = (localLlmBaseUrl: string) => {
    changes.current += 1;
    writeSetting(STORAGE_KEYS.localLlmBaseUrl, localLlmBaseUrl);
    // What was found belongs to the old address.
    writeSetting(STORAGE_KEYS.localLlmFoundModels, '[]');
    update({ localLlmBaseUrl, localLlmStatus: 'idle', foundModels: [] });
  };

  const probe = async () => {
    const began = changes.current;
    const field = state.current.localLlmBaseUrl;
    update({ localLlmStatus: 'probing' });
    try {
      // A blank field leaves the choice of address to the core, which takes the default one.
      const answer = await probeLocalLlm(field.trim() === '' ? null : field);
      if (began !== changes.current) return;
      if (answer.running) {
        writeSetting(STORAGE_KEYS.localLlmFoundModels, JSON.stringify(answer.models));
        update({ localLlmStatus: 'ready', localLlmModels: answer.models, foundModels: answer.models, localLlmLastError: undefined });
      } else {
        update({ localLlmStatus: 'error', localLlmModels: [], localLlmLastError: answer.error || 'Ollama not running' });
      }
    } catch (reason) {
      if (began !== changes.current) return;
      update({ localLlmStatus: 'error', localLlmModels: [], localLlmLastError: errorText(reason) });
    }
  };

  const install = async () => {
    if (state.current.installStatus === 'installing') return;
    update({ installStatus: 'installing', installFailure: undefined });
    let stop: Unlisten = () => {};
    try {
      // Subscribed before the installer starts, so its first lines are not missed.
      stop = await onInstallProgress((line) => log({ type: 'info', message: INSTALL_LINE_PREFIX + line }));
      const answer = await installOllama();
      if (answer.success) {
        update({ installStatus: 'success' });
        await probe();
      } else {
        const why = answer.stderr_tail || 'Installation failed';
        update({ installStatus: 'error', localLlmLastError: why, installFailure: why });
      }
    } catch (reason) {
      const why = errorText(reason);
      update({ installStatus: 'error', localLlmLastError: why, installFailure: why });
    } finally {
      stop();
    }
  };

  /** A failure is told only in the debug log; the dialog then closes without a word. */
  const openConcierge = async () => {
    const current = state.current;
    if (current.conciergeLoading) return;
    update({ conciergeLoading: true, conciergeResponse: null, conciergeStep: 0 });
    try {
      const fields = {
        localLlmStatus: current.localLlmStatus,
        localLlmLastError: current.localLlmLastError,
        baseUrl: effectiveBaseUrl(current.localLlmBaseUrl),
      };
      const conciergeResponse = await askConcierge(fields, apiKey, userAgent());
      update({ conciergeResponse });
    } catch (failure) {
      log({ type: 'error', message: conciergeFailureMessage(failure) });
    } finally {
      update({ conciergeLoading: false });
    }
  };

  /** Moving on is all a step does: the page shows commands, it never runs them. */
  const nextConciergeStep = () => update((current) => ({ conciergeStep: current.conciergeStep + 1 }));

  const closeConcierge = () => update({ conciergeResponse: null, conciergeLoading: false, conciergeStep: 0 });

  return { switchLocalLlm, editBaseUrl, probe, install, openConcierge, nextConciergeStep, closeConcierge };
}
