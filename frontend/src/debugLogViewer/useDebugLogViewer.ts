// Whether the debug log viewer is open, and its filter. Both live with the root of the interface,
// so the filter chosen last time is still chosen when the viewer opens again.
import { useCallback, useState } from 'react';
import type { LogFilter } from './logFilter';

export interface DebugLogViewerControl {
  open: boolean;
  filter: LogFilter;
  setFilter: (filter: LogFilter) => void;
  show: () => void;
  close: () => void;
}

export function useDebugLogViewer(): DebugLogViewerControl {
  const [open, setOpen] = useState(false);
  const [filter, setFilter] = useState<LogFilter>('all');
  return {
    open,
    filter,
    setFilter,
    show: useCallback(() => setOpen(true), []),
    close: useCallback(() => setOpen(false), []),
  };
}
