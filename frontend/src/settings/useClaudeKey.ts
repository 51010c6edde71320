// The user's own Claude key: read from the credential store at start and handed to the engine;
// saved there from the connection panel, checked, and handed to the engine again; removed, which
// leaves the engine without one. The key itself lives only in the store, the field being typed
// and these calls: never in the view's state, local storage, the console or the debug log.
import { useCallback, useEffect } from 'react';
import { failureText } from '../bridge';
import { checkClaudeKey, engineStatus, initializeEngine } from '../backends/claude/claudeCommands';
import { appendDebugEntry, type DebugEntry } from '../debugLog';
import type { UpdateState } from '../domain';
import { SECRET_NAMES, secretStore, type SecretStore } from '../secrets';

/** Where the key stands: its check's verdict, or why it could not be kept or checked. */
export type ClaudeKeyStatus =
  | { kind: 'idle' | 'checking' | 'valid' | 'refused' }
  | { kind: 'unreachable' | 'notKept'; detail: string };

export interface ClaudeKeyState {
  claudeKeySaved: boolean;
  claudeKeyStatus: ClaudeKeyStatus;
  /** The engine's default model, from its status. */
  engineModel: string | null;
  debugLog: DebugEntry[];
}

interface Options {
  update: UpdateState<ClaudeKeyState>;
  store?: SecretStore;
}

export function useClaudeKey({ update, store = secretStore() }: Options) {
  const note = useCallback(
    (type: 'info' | 'error', message: string) => update((current) => ({ debugLog: appendDebugEntry(current.debugLog, { type, message }) })),
    [update],
  );

  /** Hands the engine a key (or none) and reads back its default model. */
  const handOver = useCallback(
    async (key: string) => {
      try {
        await initializeEngine(key);
      } catch (reason) {
        note('error', `The engine could not be set up: ${failureText(reason)}`);
      }
      await readEngine();
    },
    [note],
  );

  const readEngine = async () => {
    try {
      const status = await engineStatus();
      update({ engineModel: status?.model || null });
    } catch (reason) {
      note('error', `The engine's state could not be read: ${failureText(reason)}`);
    }
  };

  useEffect(() => {
    let active = true;
    void (async () => {
      let key: string | null = null;
      try {
        key = await store.read(SECRET_NAMES.claudeKey);
      } catch (reason) {
        console.warn('Could not read the Claude key from the credential store:', failureText(reason));
      }
      if (!active) return;
      update({ claudeKeySaved: key !== null, claudeKeyStatus: { kind: key !== null ? 'valid' : 'idle' } });
      if (key !== null) await handOver(key);
      else await readEngine();
    })();
    return () => {
      active = false;
    };
    // Once a mount: the store and the engine are asked at start only.
  }, []);

  const save = async (typed: string) => {
    const key = typed.trim();
    if (key === '') return;
    update({ claudeKeyStatus: { kind: 'checking' } });
    let refusal: string | null = null;
    try {
      await store.save(SECRET_NAMES.claudeKey, key);
    } catch (reason) {
      refusal = failureText(reason);
    }
    let verdict: ClaudeKeyStatus;
    try {
      const check = await checkClaudeKey(key);
      verdict = check.status === 'unreachable' ? { kind: 'unreachable', detail: check.detail ?? '' } : { kind: check.status };
    } catch (reason) {
      verdict = { kind: 'unreachable', detail: failureText(reason) };
    }
    // A key the store would not keep still works for this session; the panel says why it was not kept.
    update({ claudeKeySaved: true, claudeKeyStatus: refusal !== null && verdict.kind !== 'refused' ? { kind: 'notKept', detail: refusal } : verdict });
    note(verdict.kind === 'refused' ? 'error' : 'info', `Claude key saved; check: ${verdict.kind}`);
    await handOver(key);
  };

  const remove = async () => {
    try {
      await store.remove(SECRET_NAMES.claudeKey);
    } catch (reason) {
      note('error', `The Claude key could not be removed: ${failureText(reason)}`);
    }
    update({ claudeKeySaved: false, claudeKeyStatus: { kind: 'idle' } });
    await handOver('');
  };

  return { save, remove };
}
