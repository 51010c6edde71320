// The MLX-LM server's check: once at start and again with every Ollama check, while the local
// switch is on. Its models join the picker only when it answered; a failure is no news (most
// machines run no MLX-LM server), so nothing is told.
import { useEffect } from 'react';
import { probeMlx } from '../commands';
import type { LocalModelStore } from './useLocalModelStore';

export function useMlxProbe({ state, update }: Pick<LocalModelStore, 'state' | 'update'>) {
  const checking = state.useLocalLlm && (state.localLlmStatus === 'probing' || state.localLlmStatus === 'idle');
  useEffect(() => {
    if (!checking) return;
    let active = true;
    probeMlx(null).then(
      (answer) => active && update({ mlxModels: answer.running ? answer.models : [] }),
      () => active && update({ mlxModels: [] }),
    );
    return () => {
      active = false;
    };
  }, [checking, update]);
}
