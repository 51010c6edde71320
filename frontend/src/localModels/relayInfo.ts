// Which relay the core talks to, so the page sends its setup-concierge request to the same one.
// Only the core knows: outside the desktop app there is no relay to name.
import { invoke, isNative, unavailable } from '../bridge';
import { commandName } from '../contract';

const RELAY_INFO = commandName('quorvex_relay_info');

export interface RelayInfo {
  primary_base_url: string;
  /** Absent when a configured relay replaces the built-in pair. */
  fallback_base_url: string | null;
}

export async function getRelayInfo(): Promise<RelayInfo> {
  if (!isNative()) throw new Error(unavailable('getRelayInfo'));
  return invoke<RelayInfo>(RELAY_INFO, {});
}
