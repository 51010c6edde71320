import { cleanup, render, screen } from '@testing-library/react';
import { describe, expect, it } from 'vitest';
import { I18nextProvider } from 'react-i18next';
import { createI18n } from '../i18n/setup';
import { usageView } from './usage';
import { UsagePanel } from './UsagePanel';

const RED = 'linear-gradient(90deg, #ef4444, #f97316)';
const PINK = 'linear-gradient(90deg, #ec4899, #8b5cf6)';

describe('the usage arithmetic', () => {
  it.each([
    // remaining, used, fill %, low
    [5, '95', 5, true],
    [250, '-150', 100, false],
    [10, '90', 10, false],
    [9.99, '90.01', 9.99, true],
    [-3, '103', 0, true],
    [42.5, '57.5', 42.5, false],
    // Worked in decimal: the binary difference of each of these carries noise in its last digits.
    [73.21, '26.79', 73.21, false],
    [0.1, '99.9', 0.1, true],
    [0.3, '99.7', 0.3, true],
    [99.99, '0.01', 99.99, false],
    [33.333, '66.667', 33.333, false],
    [12.345678, '87.654322', 12.345678, false],
    [100.001, '-0.001', 100, false],
    [-0.07, '100.07', 0, true],
    [1e-7, '99.9999999', 1e-7, true],
    [100, '0', 100, false],
  ])('%s remaining: %s used, bar at %s %%, low %s', (remaining, used, fill, low) => {
    const view = usageView(remaining);
    expect(view).toMatchObject({ used, total: '100', remaining: String(remaining), fillPercent: fill, low });
    expect(view.barGradient).toBe(low ? RED : PINK);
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
  it('shows 95 of 100 used, a red bar at 5 % and the warning for 5 remaining', () => {
    renderPanel(5);
    expect(screen.getByTestId('credits-used').textContent).toBe('95 / 100 credits used');
    expect(screen.getByTestId('credits-remaining').textContent).toBe('5 remaining');
    const bar = screen.getByRole('progressbar');
    expect(bar.style.width).toBe('5%');
    expect(bar.style.backgroundImage).toContain('#ef4444');
    expect(screen.getByRole('status').textContent).toBe('Running low on credits!');
  });

  it('shows −150 used and a full bar without a warning for 250 remaining', () => {
    renderPanel(250);
    expect(screen.getByTestId('credits-used').textContent).toBe('-150 / 100 credits used');
    expect(screen.getByRole('progressbar').style.width).toBe('100%');
    expect(screen.getByRole('progressbar').style.backgroundImage).toContain('#ec4899');
    expect(screen.queryByRole('status')).toBeNull();
  });

  it('says when there is no data, in English in every language, and links the portal of the language', () => {
    renderPanel(null, 'es');
    expect(screen.getByText('No usage data available')).toBeTruthy();
    expect(screen.getByRole('heading').textContent).toBe('Usage & Credits');
    const link = screen.getByRole('link', { name: 'Buy Credits →' });
    expect(link.getAttribute('href')).toMatch(/\/es\/quorvex-api$/);
    expect(link.getAttribute('target')).toBe('_blank');
    cleanup();
    renderPanel(null, 'pt-BR');
    expect(screen.getByRole('link').getAttribute('href')).not.toContain('/es/');
  });
});
