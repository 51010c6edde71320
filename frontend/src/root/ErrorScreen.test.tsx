import { fireEvent, render, screen } from '@testing-library/react';
import { I18nextProvider } from 'react-i18next';
import { describe, expect, it, vi } from 'vitest';
import { createI18n } from '../i18n/setup';
import { ErrorScreen } from './ErrorScreen';

let failWith: unknown = null;
function Fragile() {
  if (failWith !== null) throw failWith;
  return <p>working</p>;
}

describe('the error screen', () => {
  it.each([
    ['an error with a message', new Error('sprite table missing'), 'sprite table missing'],
    ['an error without one', new Error(''), 'An unexpected error occurred'],
    ['a thrown string', 'boom', 'An unexpected error occurred'],
  ])('replaces the interface after %s, and Reload App clears it and reloads', (_, thrown, text) => {
    vi.spyOn(console, 'error').mockImplementation(() => {});
    const reload = vi.fn();
    failWith = thrown;
    render(
      <ErrorScreen reload={reload}>
        <Fragile />
      </ErrorScreen>,
    );
    expect(screen.getByRole('heading').textContent).toBe('Something went wrong');
    expect(screen.getByText(text)).toBeTruthy();
    expect(screen.getByText('⚠️')).toBeTruthy();

    failWith = null;
    fireEvent.click(screen.getByRole('button', { name: 'Reload App' }));
    expect(reload).toHaveBeenCalledTimes(1);
    expect(screen.getByText('working')).toBeTruthy();
  });

  it('speaks the page language, and keeps what failed in its own English left to right', () => {
    vi.spyOn(console, 'error').mockImplementation(() => {});
    failWith = new Error('sprite table missing.');
    render(
      <I18nextProvider i18n={createI18n('ar')}>
        <ErrorScreen>
          <Fragile />
        </ErrorScreen>
      </I18nextProvider>,
    );
    expect(screen.getByRole('heading').textContent).toBe('حدث خطأ ما');
    expect(screen.getByRole('button').textContent).toBe('إعادة تحميل التطبيق');
    const reason = screen.getByText('sprite table missing.');
    expect([reason.getAttribute('dir'), reason.getAttribute('lang')]).toEqual(['ltr', 'en']);
    failWith = null;
  });
});
