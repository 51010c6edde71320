import { cleanup, render, screen, within } from '@testing-library/react';
import { describe, expect, it } from 'vitest';
import { I18nextProvider } from 'react-i18next';
import { DICTIONARIES } from '../i18n/dictionaries';
import { createI18n } from '../i18n/setup';
import { HeaderBar } from '../root/HeaderBar';
import { formatCredits, roundedCredits, usageView } from './usage';
import { UsagePanel } from './UsagePanel';

const RED = 'linear-gradient(90deg, #ef4444, #f97316)';
const PINK = 'linear-gradient(90deg, #ec4899, #8b5cf6)';

describe('the usage arithmetic', () => {
  it.each([
    // remaining, used, remaining as shown, fill %, low
    [5, '95', '5', 5, true],
    [250, '-150', '250', 100, false],
    [10, '90', '10', 10, false],
    [9.99, '90.01', '9.99', 9.99, true],
    [-3, '103', '-3', 0, true],
    [42.5, '57.5', '42.5', 42.5, false],
    [99.5, '0.5', '99.5', 99.5, false],
    // Worked in decimal: the binary difference of each of these carries noise in its last digits.
    [73.21, '26.79', '73.21', 73.21, false],
    [0.1, '99.9', '0.1', 0.1, true],
    [0.3, '99.7', '0.3', 0.3, true],
    [99.99, '0.01', '99.99', 99.99, false],
    // Shown to a hundredth, and used worked from the figure shown, so the two add up to 100.
    [33.333, '66.67', '33.33', 33.333, false],
    [12.345678, '87.65', '12.35', 12.345678, false],
    [1.005, '98.99', '1.01', 1.005, true],
    [100.001, '0', '100', 100, false],
    [-0.001, '100', '0', 0, true],
    [1e-7, '100', '0', 1e-7, true],
    [100, '0', '100', 100, false],
  ])('%s remaining: %s used, %s shown, bar at %s %%, low %s', (remaining, used, shown, fill, low) => {
    const view = usageView(remaining, 'en');
    expect(view).toMatchObject({ used, total: '100', remaining: shown, fillPercent: fill, low });
    expect(view.barGradient).toBe(low ? RED : PINK);
  });

  it.each([
    [2.675, 2.68],
    [-2.675, -2.68],
    [0.125, 0.13],
    [7, 7],
    [1234.5678, 1234.57],
  ])('rounds %s to %s on its printed digits', (value, rounded) => {
    expect(roundedCredits(value)).toBe(rounded);
  });

  it.each([
    ['en', 1234.5, '1,234.5'],
    ['de', 1234.5, '1.234,5'],
    ['de', 99.5, '99,5'],
    ['fr', 99.25, '99,25'],
    ['ja', 9.75, '9.75'],
    ['pt-BR', 0.5, '0,5'],
    ['en', 12, '12'],
  ])('writes credits in %s: %s as "%s"', (language, value, written) => {
    expect(formatCredits(value, language)).toBe(written);
  });
});

function renderPanel(remainingCredits: number | null, language = 'en') {
  render(
    <I18nextProvider i18n={createI18n(language)}>
      <UsagePanel remainingCredits={remainingCredits} language={language} />
    </I18nextProvider>,
  );
}

describe('the usage panel', () => {
  it('shows 5 left of 100, a red bar at 5 % and the warning', () => {
    renderPanel(5);
    expect(screen.getByTestId('credits-remaining').textContent).toBe('Credits left: 5');
    expect(screen.getByTestId('credits-used').textContent).toBe('Used: 95 of 100');
    const bar = screen.getByRole('progressbar');
    expect(bar.style.width).toBe('5%');
    expect(bar.style.backgroundImage).toContain('#ef4444');
    expect(bar.getAttribute('aria-valuetext')).toBe('Credits left: 5');
    expect(screen.getByRole('status').textContent).toBe('Running low on credits!');
  });

  it('shows −150 used and a full bar without a warning for 250 left', () => {
    renderPanel(250);
    expect(screen.getByTestId('credits-used').textContent).toBe('Used: -150 of 100');
    expect(screen.getByRole('progressbar').style.width).toBe('100%');
    expect(screen.getByRole('progressbar').style.backgroundImage).toContain('#ec4899');
    expect(screen.queryByRole('status')).toBeNull();
  });

  it('writes the figures in the page language', () => {
    renderPanel(99.5, 'de');
    expect(screen.getByTestId('credits-remaining').textContent).toBe('Verbleibende Credits: 99,5');
    expect(screen.getByTestId('credits-used').textContent).toBe('Verbraucht: 0,5 von 100');
  });

  it('says when there is no data, in the page language, and links the portal of the language', () => {
    renderPanel(null, 'es');
    expect(screen.getByText(DICTIONARIES.es['settings.noCreditsData'])).toBeTruthy();
    expect(screen.getByRole('heading').textContent).toBe(DICTIONARIES.es['settings.usageLimits']);
    const link = screen.getByRole('link', { name: `${DICTIONARIES.es['header.buyCredits']} →` });
    expect(link.getAttribute('href')).toMatch(/\/es\/quorvex-api$/);
    expect(link.getAttribute('target')).toBe('_blank');
    cleanup();
    renderPanel(null, 'pt-BR');
    expect(screen.getByRole('link').getAttribute('href')).not.toContain('/es/');
  });
});

describe('the remaining credits in the header and in the usage panel', () => {
  it.each([
    ['en', 99.5, 'Credits left: 99.5'],
    ['en', 9.75, 'Credits left: 9.75'],
    ['de', 99.5, 'Verbleibende Credits: 99,5'],
    ['ar', 12.345678, 'الرصيد المتبقي: 12.35'],
    ['ja', 1234.5, '残りクレジット: 1,234.5'],
  ])('read the same in %s for %s: "%s"', (language, remaining, text) => {
    render(
      <I18nextProvider i18n={createI18n(language)}>
        <HeaderBar
          appVersion="0.4.4"
          connected
          remainingCredits={remaining}
          language={language}
          companion={null}
          settingsOpen={false}
          historyOpen={false}
          shareOpen={false}
          onLanguage={() => {}}
          onNewChat={() => {}}
          onHistory={() => {}}
          onShare={() => {}}
          onHome={() => {}}
          onSettings={() => {}}
        />
        <UsagePanel remainingCredits={remaining} language={language} />
      </I18nextProvider>,
    );
    const badge = screen.getByTestId('credits-badge');
    expect(badge.getAttribute('title')).toBe(text);
    expect(badge.querySelector('.header-roomy-only')!.textContent).toBe(text);
    // The short form of a narrow header is the same figure.
    expect(text.endsWith(badge.querySelector('.header-compact-only')!.textContent!)).toBe(true);
    expect(screen.getByTestId('credits-remaining').textContent).toBe(text);
    expect(within(badge).queryByText(/\$/)).toBeNull();
  });
});
