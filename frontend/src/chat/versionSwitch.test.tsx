import { fireEvent, render, screen } from '@testing-library/react';
import { I18nextProvider } from 'react-i18next';
import { describe, expect, it, vi } from 'vitest';
import type { ConversationMessage } from '../domain';
import { createI18n } from '../i18n/setup';
import { VersionSwitch } from './VersionSwitch';

const second: ConversationMessage = {
  role: 'assistant',
  content: 'Blue.',
  versions: { others: [[{ role: 'assistant', content: 'Red.' }], [{ role: 'assistant', content: 'Green.' }]], index: 1 },
};

describe('the versions’ switch', () => {
  it.each([
    { language: 'en', previous: 'Previous version', next: 'Next version', marks: '‹2/3›' },
    // Right to left, "previous" points the way lines came from: to the right.
    { language: 'ar', previous: 'النسخة السابقة', next: 'النسخة التالية', marks: '›2/3‹' },
  ])('in $language names its buttons, points them the way lines run and asks for the version before and after', ({ language, previous, next, marks }) => {
    const onSwitch = vi.fn();
    render(
      <I18nextProvider i18n={createI18n(language)}>
        <VersionSwitch message={second} position={7} busy={false} onSwitch={onSwitch} />
      </I18nextProvider>,
    );
    expect(screen.getByTestId('version-switch').textContent).toBe(marks);
    fireEvent.click(screen.getByRole('button', { name: previous }));
    fireEvent.click(screen.getByRole('button', { name: next }));
    expect(onSwitch.mock.calls).toEqual([
      [7, 0],
      [7, 2],
    ]);
  });
});
