import { fireEvent, render, screen } from '@testing-library/react';
import { describe, expect, it, vi } from 'vitest';
import { useAppShortcuts } from './useAppShortcuts';

function Harness({ editLastPrompt }: { editLastPrompt?: () => boolean }) {
  const shortcuts = useAppShortcuts({
    enabled: true,
    messages: () => [],
    streaming: () => false,
    historyOpen: () => false,
    newChat: () => {},
    openHistory: () => {},
    stop: () => {},
    composerId: 'composer',
    historySearchId: 'history-search',
    editLastPrompt,
    platform: 'other',
  });
  return (
    <>
      <textarea id="composer" aria-label="composer" defaultValue="" />
      <textarea aria-label="system prompt" defaultValue="" />
      <output aria-label="available">{shortcuts.available.join(' ')}</output>
    </>
  );
}

const field = (name: string) => screen.getByRole('textbox', { name }) as HTMLTextAreaElement;

describe('↑ in the composer', () => {
  it.each([
    { where: 'composer', text: '', answer: true, edits: true, taken: true },
    // No earlier prompt to edit: the key stays the caret's.
    { where: 'composer', text: '', answer: false, edits: true, taken: false },
    { where: 'composer', text: 'a draft\nof two lines', answer: true, edits: false, taken: false },
    { where: 'composer', text: ' ', answer: true, edits: false, taken: false },
    { where: 'system prompt', text: '', answer: true, edits: false, taken: false },
  ])('in the $where holding "$text" edits: $edits, takes the key: $taken', ({ where, text, answer, edits, taken }) => {
    const editLastPrompt = vi.fn(() => answer);
    render(<Harness editLastPrompt={editLastPrompt} />);
    const target = field(where);
    fireEvent.change(target, { target: { value: text } });
    target.focus();
    expect(fireEvent.keyDown(target, { key: 'ArrowUp' })).toBe(!taken);
    expect(editLastPrompt).toHaveBeenCalledTimes(edits ? 1 : 0);
  });

  it('is no shortcut, and not in the sheet, until the chat offers editing', () => {
    render(<Harness />);
    const composer = field('composer');
    composer.focus();
    expect(fireEvent.keyDown(composer, { key: 'ArrowUp' })).toBe(true);
    expect(screen.getByRole('status', { name: 'available' }).textContent?.split(' ')).toEqual([
      'newChat',
      'searchHistory',
      'closeOrStop',
      'copyLastCode',
      'showShortcuts',
    ]);
  });
});
