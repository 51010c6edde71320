// Word that the stored history changed (a write, an import, a rename, a deletion), for whatever
// shows it: the sidebar reads its list again when told.
export type Unsubscribe = () => void;

export interface HistoryChanges {
  subscribe(listener: () => void): Unsubscribe;
  notify(): void;
}

export function historyChanges(): HistoryChanges {
  const listeners = new Set<() => void>();
  return {
    subscribe(listener) {
      listeners.add(listener);
      return () => listeners.delete(listener);
    },
    notify() {
      for (const listener of [...listeners]) listener();
    },
  };
}
