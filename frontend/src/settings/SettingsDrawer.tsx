// The drawer under the header bar: the connection panel on top, then a block of smaller panels.
// Panels of later features (appearance, updates, Jira, the debug log button) join that block.
import type { ReactNode } from 'react';

interface Props {
  connection: ReactNode;
  panels: ReactNode[];
}

export function SettingsDrawer({ connection, panels }: Props) {
  return (
    // At most two fifths of the window high and scrolling inside, so the chat below keeps its room.
    <div
      data-testid="settings-drawer"
      className="max-h-[min(40vh,32rem)] shrink-0 overflow-y-auto overscroll-contain border-b border-border bg-background/95 shadow-lg shadow-black/20"
    >
      <div className="border-b border-border bg-card px-5 py-4">{connection}</div>
      <div className="grid gap-4 px-5 py-4 md:grid-cols-2">{panels}</div>
    </div>
  );
}
