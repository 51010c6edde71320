// What the first screen needs from the core — the companion, the version and the saved relay key —
// asked for as soon as the page's script runs, so the answers travel while the page waits for its
// font and draws its first frame instead of after it. Each early answer is used once; asking again
// (a language change renews the companion and the version) goes to the core again.
import { getAppVersion, getCompanionInfo, type CompanionInfo } from '../commands';
import { isNative } from '../bridge';
import { loadRelayKey } from '../secrets';

interface EarlyAnswers {
  companion?: Promise<CompanionInfo>;
  version?: Promise<string>;
  relayKey?: Promise<string | null>;
}

let early: EarlyAnswers = {};

/** A promise whose failure nobody may be listening for yet is not reported as unhandled. */
function quietly<T>(promise: Promise<T>): Promise<T> {
  promise.catch(() => {});
  return promise;
}

/** Sends the start-up requests now; inside the desktop app only. */
export function askEarly(): void {
  early = {};
  if (!isNative()) return;
  early = { companion: quietly(getCompanionInfo()), version: quietly(getAppVersion()), relayKey: loadRelayKey() };
}

function take<K extends keyof EarlyAnswers>(key: K): EarlyAnswers[K] {
  const answer = early[key];
  early[key] = undefined;
  return answer;
}

export const companionAtStart = (): Promise<CompanionInfo> => take('companion') ?? getCompanionInfo();
export const versionAtStart = (): Promise<string> => take('version') ?? getAppVersion();
export const relayKeyAtStart = (): Promise<string | null> => take('relayKey') ?? loadRelayKey();
