// Asking the core for one value whenever `key` changes and handing over the answer, unless a
// newer question has been asked since. Outside the desktop app nothing is asked.
import { useEffect } from 'react';
import { isNative } from './bridge';

export function useCoreAnswer<T>(key: unknown, ask: () => Promise<T>, take: (answer: T) => void, what: string) {
  useEffect(() => {
    if (!isNative()) return;
    let active = true;
    ask().then(
      (answer) => active && take(answer),
      (reason) => console.error(`Failed to load ${what}:`, reason),
    );
    return () => {
      active = false;
    };
    // `take` and `ask` are read when the question is asked; only `key` asks again.
  }, [key, ask]);
}
