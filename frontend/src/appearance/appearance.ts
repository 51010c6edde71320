// The user's theme and font size: how they are stored and how they reach the page. They are set on
// the document root (a background colour, a theme name, a base font size), and styles.css lets the
// page background and the root font size follow them.
import { readSetting, STORAGE_KEYS, writeSetting } from '../storage';

export const THEMES = ['dark', 'darker', 'system'] as const;
export const FONT_SIZES = ['small', 'medium', 'large'] as const;

export type Theme = (typeof THEMES)[number];
export type FontSize = (typeof FONT_SIZES)[number];
export type ResolvedTheme = Exclude<Theme, 'system'>;

export interface Appearance {
  theme: Theme;
  fontSize: FontSize;
}

export const DEFAULT_APPEARANCE: Appearance = { theme: 'dark', fontSize: 'medium' };

export const THEME_BACKGROUND: Record<ResolvedTheme, string> = { dark: '#1a1035', darker: '#0a0815' };
export const FONT_SIZE_PIXELS: Record<FontSize, string> = { small: '13px', medium: '15px', large: '17px' };

/** The query whose answer "System" follows. */
export const DARK_SCHEME_QUERY = '(prefers-color-scheme: dark)';

function oneOf<T extends string>(choices: readonly T[], value: string | null, fallback: T): T {
  return choices.includes(value as T) ? (value as T) : fallback;
}

/** The stored choices; anything missing or unknown gives the default. */
export function readAppearance(): Appearance {
  return {
    theme: oneOf(THEMES, readSetting(STORAGE_KEYS.theme), DEFAULT_APPEARANCE.theme),
    fontSize: oneOf(FONT_SIZES, readSetting(STORAGE_KEYS.fontSize), DEFAULT_APPEARANCE.fontSize),
  };
}

export function storeAppearance({ theme, fontSize }: Appearance): void {
  writeSetting(STORAGE_KEYS.theme, theme);
  writeSetting(STORAGE_KEYS.fontSize, fontSize);
}

/** Whether the system asks for dark colours; false where the page cannot ask. */
export function systemPrefersDark(view: Window = window): boolean {
  return typeof view.matchMedia === 'function' && view.matchMedia(DARK_SCHEME_QUERY).matches;
}

/** "System" is the darker theme on a dark system and the ordinary one on a light system. */
export function resolveTheme(theme: Theme, prefersDark: boolean): ResolvedTheme {
  if (theme !== 'system') return theme;
  return prefersDark ? 'darker' : 'dark';
}

export function applyAppearance(appearance: Appearance, prefersDark: boolean, root: HTMLElement = document.documentElement): void {
  const theme = resolveTheme(appearance.theme, prefersDark);
  root.style.setProperty('--app-bg', THEME_BACKGROUND[theme]);
  root.setAttribute('data-theme', theme);
  root.style.setProperty('--app-font-size', FONT_SIZE_PIXELS[appearance.fontSize]);
}
