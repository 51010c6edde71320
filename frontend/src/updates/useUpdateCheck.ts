// The updates panel's state: whether a check is running and the last result. Held by the root of
// the interface, so a result lives as long as the page. Nothing is checked until the user asks;
// each check replaces the previous result.
import { useCallback, useRef, useState } from 'react';
import { VersionChecker, type UpdateInfo } from './versionChecker';

export interface UpdateCheck {
  checking: boolean;
  result: UpdateInfo | null;
  /** Disabled while a check runs and while the running version is unknown. */
  canCheck: boolean;
  check: () => Promise<void>;
}

const defaultChecker = new VersionChecker();

export function useUpdateCheck(appVersion: string, checker: VersionChecker = defaultChecker): UpdateCheck {
  const [checking, setChecking] = useState(false);
  const [result, setResult] = useState<UpdateInfo | null>(null);
  // A second press before the first answer would otherwise start a second request.
  const running = useRef(false);
  const canCheck = !checking && appVersion !== '';

  const check = useCallback(async () => {
    if (running.current || appVersion === '') return;
    running.current = true;
    setChecking(true);
    try {
      setResult(await checker.check(appVersion));
    } finally {
      running.current = false;
      setChecking(false);
    }
  }, [appVersion, checker]);

  return { checking, result, canCheck, check };
}
