// The relay key: read from its store at start, typed on the welcome screen or in the connection
// panel, checked with the relay on Connect, and saved once it is accepted (or, from the welcome
// screen, as typed). A store that refuses the key is reported in the chat; the key still works
// for this session.
import { useEffect, useRef } from 'react';
import type { TFunction } from 'i18next';
import { failureText } from '../bridge';
import { validateKey } from '../commands';
import { appendDebugEntry, type DebugEntry } from '../debugLog';
import type { ConversationMessage, KeyStatus, UpdateState } from '../domain';
import { failureMessage } from '../failures/failureMessage';
import { keepRelayKey } from '../secrets';
import { keyCheckFailure } from './keyCheckFailure';

/** The part of the main view the relay key reads and changes. */
export interface RelayKeyState {
  apiKey: string;
  keyStatus: KeyStatus;
  /** Whether the relay key has been read from its store yet (it arrives asynchronously). */
  keyLoaded: boolean;
  /** Whether a relay key is saved (in the credential store, or for this session in a browser). */
  keySaved: boolean;
  showSettings: boolean;
  messages: ConversationMessage[];
  debugLog: DebugEntry[];
  relayUnreachable: boolean;
}

interface Options {
  /** The state of this render. */
  state: RelayKeyState;
  update: UpdateState<RelayKeyState>;
  t: TFunction;
  /** The saved key, or null; asked for when the view mounts. */
  savedKey: () => Promise<string | null>;
}

export function useRelayKey({ state, update, t, savedKey }: Options) {
  // A key typed before the saved one arrived stays.
  useEffect(() => {
    let active = true;
    void savedKey().then((key) => {
      if (!active) return;
      update((current) =>
        key && current.apiKey === ''
          ? { apiKey: key, keyStatus: 'valid', keySaved: true, keyLoaded: true }
          : { keyLoaded: true },
      );
    });
    return () => {
      active = false;
    };
  }, [savedKey, update]);

  const appendSystemMessage = (content: string) =>
    update((current) => ({ messages: [...current.messages, { role: 'system', content }] }));

  /** Saves the key; when the store refuses it, the chat says why and that it lasts this session. */
  const keep = async (key: string) => {
    const refusal = await keepRelayKey(key);
    if (refusal === null) return;
    appendSystemMessage(
      t('status.keyNotKept', {
        defaultValue: 'The API key could not be kept in the system keyring: {{reason}}\nIt is used for this session only.',
        reason: refusal,
      }),
    );
  };

  // Counts the changes of the key. A check's verdict holds only for the key it was given, so it
  // is dropped when the key changed while the check ran, even if it was typed back as it was.
  const keyChanges = useRef(0);

  /** The welcome screen's key, taken as typed without a check. */
  const saveKey = (key: string) => {
    keyChanges.current += 1;
    update({ apiKey: key, keyStatus: 'valid', keySaved: true });
    void keep(key);
  };

  /** Any edit drops back to not connected until the next check. */
  const editKey = (apiKey: string) => {
    keyChanges.current += 1;
    update({ apiKey, keyStatus: 'idle' });
  };

  const connect = async () => {
    const key = state.apiKey;
    if (key.trim() === '' || state.keyStatus === 'validating') return;
    const checked = keyChanges.current;
    update({ keyStatus: 'validating' });
    try {
      await validateKey(key);
      if (checked !== keyChanges.current) return;
      update({ apiKey: key, keyStatus: 'valid', keySaved: true, showSettings: false, relayUnreachable: false });
      appendSystemMessage(t('status.connectedQuorvex'));
      void keep(key);
    } catch (reason) {
      if (checked !== keyChanges.current) return;
      const error = failureText(reason);
      // A check that never reached the relay says nothing about the key: it stays as typed, not
      // marked invalid, and Connect tries again.
      const unreachable = keyCheckFailure(error) === 'unreachable';
      // The chat tells the failure in short; the debug log keeps the core's full text.
      const told = failureMessage(
        (shown) =>
          unreachable
            ? t('status.keyCheckUnreachable', { error: shown, defaultValue: 'The relay could not be reached to check the key: {{error}}' })
            : t('status.apiKeyValidationFailed', { error: shown }),
        error,
      );
      update((current) => ({
        keyStatus: unreachable ? 'unreachable' : 'invalid',
        messages: [...current.messages, told],
        debugLog: appendDebugEntry(current.debugLog, { type: 'error', message: `Key check failed: ${error}` }),
      }));
    }
  };

  return { saveKey, editKey, connect };
}
