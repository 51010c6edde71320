// The appearance the page shows: read from storage when the page starts and applied to the
// document root from the first frame, so a restart looks as the user left it. "System" keeps
// following the system's colour scheme while the page runs. Choices are stored when the panel
// is shown and whenever one changes.
import { useCallback, useEffect, useRef, useState } from 'react';
import {
  applyAppearance,
  DARK_SCHEME_QUERY,
  readAppearance,
  storeAppearance,
  systemPrefersDark,
  type Appearance,
  type FontSize,
  type Theme,
} from './appearance';

export interface AppearanceControl extends Appearance {
  chooseTheme: (theme: Theme) => void;
  chooseFontSize: (fontSize: FontSize) => void;
  /** Writes the current choices to storage (the panel does so when it is shown). */
  remember: () => void;
}

export function useAppearance(): AppearanceControl {
  const [appearance, setAppearance] = useState<Appearance>(() => {
    const stored = readAppearance();
    applyAppearance(stored, systemPrefersDark());
    return stored;
  });

  useEffect(() => {
    applyAppearance(appearance, systemPrefersDark());
    if (appearance.theme !== 'system' || typeof window.matchMedia !== 'function') return;
    const scheme = window.matchMedia(DARK_SCHEME_QUERY);
    const follow = () => applyAppearance(appearance, scheme.matches);
    scheme.addEventListener('change', follow);
    return () => scheme.removeEventListener('change', follow);
  }, [appearance]);

  // The newest choices, so that storing never waits for a redraw.
  const latest = useRef(appearance);

  const choose = useCallback((change: Partial<Appearance>) => {
    latest.current = { ...latest.current, ...change };
    storeAppearance(latest.current);
    setAppearance(latest.current);
  }, []);

  const remember = useCallback(() => storeAppearance(latest.current), []);

  return {
    ...appearance,
    chooseTheme: useCallback((theme: Theme) => choose({ theme }), [choose]),
    chooseFontSize: useCallback((fontSize: FontSize) => choose({ fontSize }), [choose]),
    remember,
  };
}
