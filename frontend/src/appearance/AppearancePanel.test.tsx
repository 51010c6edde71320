import { act, cleanup, fireEvent, render, screen, within } from '@testing-library/react';
import { I18nextProvider } from 'react-i18next';
import { beforeEach, describe, expect, it } from 'vitest';
import { DICTIONARIES } from '../i18n/dictionaries';
import { createI18n } from '../i18n/setup';
import { AppearancePanel } from './AppearancePanel';
import { useAppearance } from './useAppearance';

/** The system's colour scheme as the page sees it, switchable while the page runs. */
function fakeSystemScheme(dark: boolean) {
  const listeners = new Set<() => void>();
  const scheme = {
    get matches() {
      return dark && scheme.media === '(prefers-color-scheme: dark)';
    },
    media: '',
    addEventListener: (_: string, listener: () => void) => listeners.add(listener),
    removeEventListener: (_: string, listener: () => void) => listeners.delete(listener),
  };
  window.matchMedia = ((query: string) => Object.assign(scheme, { media: query })) as unknown as typeof window.matchMedia;
  return {
    switchTo(nowDark: boolean) {
      dark = nowDark;
      act(() => listeners.forEach((listener) => listener()));
    },
    listening: () => listeners.size,
  };
}

/** The root of the interface owns the appearance; the drawer shows the panel. */
function Page({ panel }: { panel: boolean }) {
  const appearance = useAppearance();
  return panel ? <AppearancePanel appearance={appearance} /> : null;
}

function showPage(panel = true, language = 'en') {
  return render(
    <I18nextProvider i18n={createI18n(language)}>
      <Page panel={panel} />
    </I18nextProvider>,
  );
}

const root = document.documentElement;
const applied = () => ({
  background: root.style.getPropertyValue('--app-bg'),
  theme: root.getAttribute('data-theme'),
  fontSize: root.style.getPropertyValue('--app-font-size'),
});
const stored = () => ({ theme: localStorage.getItem('quorvex_theme'), fontSize: localStorage.getItem('quorvex_font_size') });
const pressed = (row: string) =>
  within(screen.getByRole('group', { name: row }))
    .getAllByRole('button')
    .filter((button) => button.getAttribute('aria-pressed') === 'true')
    .map((button) => button.textContent);

beforeEach(() => {
  root.removeAttribute('style');
  root.removeAttribute('data-theme');
});

describe('the appearance', () => {
  it('starts as Dark and Medium, in the page language, and stores them once the panel shows', () => {
    fakeSystemScheme(true);
    showPage(false);
    expect(applied()).toEqual({ background: '#1a1035', theme: 'dark', fontSize: '15px' });
    expect(stored()).toEqual({ theme: null, fontSize: null });
    cleanup();

    showPage(true, 'de');
    const german = (key: string) => DICTIONARIES.de[`appearance.${key}`];
    expect(screen.getByRole('heading').textContent).toBe(german('title'));
    expect(pressed(german('theme'))).toEqual([german('dark')]);
    expect(pressed(german('fontSize'))).toEqual([german('medium')]);
    const choices = ['dark', 'darker', 'system', 'small', 'medium', 'large'].map(german);
    expect(screen.getAllByRole('button').map((button) => button.textContent)).toEqual(choices);
    expect(stored()).toEqual({ theme: 'dark', fontSize: 'medium' });
  });

  it.each([
    { theme: 'dark', fontSize: 'small', systemDark: true, background: '#1a1035', resolved: 'dark', pixels: '13px' },
    { theme: 'darker', fontSize: 'large', systemDark: false, background: '#0a0815', resolved: 'darker', pixels: '17px' },
    { theme: 'system', fontSize: 'medium', systemDark: true, background: '#0a0815', resolved: 'darker', pixels: '15px' },
    { theme: 'system', fontSize: 'medium', systemDark: false, background: '#1a1035', resolved: 'dark', pixels: '15px' },
    { theme: 'purple', fontSize: 'huge', systemDark: true, background: '#1a1035', resolved: 'dark', pixels: '15px' },
  ])('stored $theme and $fontSize on a system dark $systemDark apply $resolved at $pixels', (row) => {
    fakeSystemScheme(row.systemDark);
    localStorage.setItem('quorvex_theme', row.theme);
    localStorage.setItem('quorvex_font_size', row.fontSize);
    showPage();
    expect(applied()).toEqual({ background: row.background, theme: row.resolved, fontSize: row.pixels });
  });

  it('applies and stores each choice at once', () => {
    fakeSystemScheme(true);
    showPage();
    fireEvent.click(screen.getByRole('button', { name: 'Large' }));
    expect(applied().fontSize).toBe('17px');
    expect(stored()).toEqual({ theme: 'dark', fontSize: 'large' });
    fireEvent.click(screen.getByRole('button', { name: 'Darker' }));
    expect(applied()).toEqual({ background: '#0a0815', theme: 'darker', fontSize: '17px' });
    expect(stored()).toEqual({ theme: 'darker', fontSize: 'large' });
    expect(pressed('Theme')).toEqual(['Darker']);
    expect(pressed('Font Size')).toEqual(['Large']);
  });

  it('follows the system while System is chosen, and stops when another theme is', () => {
    const system = fakeSystemScheme(false);
    showPage();
    fireEvent.click(screen.getByRole('button', { name: 'System' }));
    expect(applied().theme).toBe('dark');
    system.switchTo(true);
    expect(applied()).toMatchObject({ background: '#0a0815', theme: 'darker' });
    system.switchTo(false);
    expect(applied()).toMatchObject({ background: '#1a1035', theme: 'dark' });

    fireEvent.click(screen.getByRole('button', { name: 'Darker' }));
    expect(system.listening()).toBe(0);
    system.switchTo(false);
    expect(applied().theme).toBe('darker');
  });
});
