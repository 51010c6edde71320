// Test support: the connection panel as the drawer shows it, with the debug log kept the way the
// root of the interface keeps it (each entry appended to the newest list) and listed on screen.
import { useCallback, useState } from 'react';
import { I18nextProvider } from 'react-i18next';
import { appendDebugEntry, type DebugEntry } from '../debugLog';
import { createI18n } from '../i18n/setup';
import { ConnectionPanel } from '../settings/ConnectionPanel';
import type { DebugSink } from './useLocalModels';

export const RELAY_KEY = 'qvx_live_testkey01';

export function PanelWithLog({ apiKey = RELAY_KEY }: { apiKey?: string }) {
  const [log, setLog] = useState<DebugEntry[]>([]);
  const append = useCallback<DebugSink>((entry) => setLog((current) => appendDebugEntry(current, entry)), []);
  return (
    <I18nextProvider i18n={createI18n('en')}>
      <ConnectionPanel apiKey={apiKey} keyStatus="valid" onEdit={() => {}} onConnect={() => {}} onDebugEntry={append} />
      <ol aria-label="Debug log">
        {log.map((entry, index) => (
          <li key={index} data-type={entry.type}>
            {entry.message}
          </li>
        ))}
      </ol>
    </I18nextProvider>
  );
}
