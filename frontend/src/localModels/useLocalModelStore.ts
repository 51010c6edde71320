// Holds the local-model part of the main view. The root keeps it, so closing the settings drawer
// loses neither the status nor an installation still running. Changes land on the
// newest state, so answers and event lines arriving together all apply; `latest` is the state of
// the last render, for actions that read the fields at the moment they start.
import { useCallback, useRef, useState } from 'react';
import type { StateChange } from '../domain';
import { initialLocalModelState, type LocalModelState } from './localModelState';

export function useLocalModelStore() {
  const [state, setState] = useState(initialLocalModelState);
  const latest = useRef(state);
  latest.current = state;
  const update = useCallback((change: StateChange<LocalModelState>) => {
    setState((current) => ({ ...current, ...(typeof change === 'function' ? change(current) : change) }));
  }, []);
  return { state, latest, update };
}

export type LocalModelStore = ReturnType<typeof useLocalModelStore>;
