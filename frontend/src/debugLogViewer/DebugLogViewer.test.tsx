import { fireEvent, render, screen } from '@testing-library/react';
import { I18nextProvider } from 'react-i18next';
import { beforeEach, describe, expect, it, vi } from 'vitest';
import type { DebugEntry } from '../debugLog';
import { createI18n } from '../i18n/setup';
import { DebugLogViewer } from './DebugLogViewer';
import { useDebugLogViewer } from './useDebugLogViewer';

const AT = Date.UTC(2026, 2, 14, 9, 26, 53);

const LOG: DebugEntry[] = [
  { type: 'request', message: 'Sending query', data: { prompt: 'hi', conversation: [] }, timestamp: AT },
  { type: 'response', message: 'Query started', timestamp: AT + 1000 },
  { type: 'error', message: 'Relay failed:\nstatus 502', data: 'Bad Gateway', timestamp: AT + 2000 },
  { type: 'info', message: 'NPS score: 9', timestamp: AT + 3000 },
];

/** The root of the interface: it owns the viewer's state and the "Debug Logs" button opens it. */
function Page({ entries }: { entries: readonly DebugEntry[] }) {
  const viewer = useDebugLogViewer();
  return (
    <>
      <button type="button" onClick={viewer.show}>
        open logs
      </button>
      {viewer.open && <DebugLogViewer entries={entries} filter={viewer.filter} onFilter={viewer.setFilter} onClose={viewer.close} />}
    </>
  );
}

const i18n = createI18n('en');
const page = (entries: readonly DebugEntry[]) => (
  <I18nextProvider i18n={i18n}>
    <Page entries={entries} />
  </I18nextProvider>
);

function openViewer(entries: readonly DebugEntry[] = LOG) {
  const view = render(page(entries));
  fireEvent.click(screen.getByRole('button', { name: 'open logs' }));
  return view;
}

const filterBox = () => screen.getByRole('combobox', { name: 'Filter' }) as HTMLSelectElement;
const choose = (label: string) => fireEvent.change(filterBox(), { target: { value: [...filterBox().options].find((option) => option.text === label)?.value } });
const shownMessages = () => screen.queryAllByTestId('debug-entry').map((entry) => entry.querySelector('p')?.textContent);
const scrolled = vi.fn();

beforeEach(() => {
  scrolled.mockReset();
  Element.prototype.scrollIntoView = scrolled;
});

describe('the debug log viewer', () => {
  it('draws each entry with its badge, local time, message and data', () => {
    openViewer();
    expect(screen.getByRole('dialog', { name: 'Debug Logs' })).toBeTruthy();
    const entries = screen.getAllByTestId('debug-entry');
    const badges = entries.map((entry) => {
      const badge = entry.querySelector('span') as HTMLElement;
      return [badge.textContent, badge.style.backgroundColor];
    });
    expect(badges).toEqual([
      ['REQUEST', 'rgb(96, 165, 250)'],
      ['RESPONSE', 'rgb(52, 211, 153)'],
      ['ERROR', 'rgb(248, 113, 113)'],
      ['INFO', 'rgb(167, 139, 250)'],
    ]);
    expect(entries[0].querySelector('time')?.textContent).toBe(new Date(AT).toLocaleTimeString());
    expect(shownMessages()[2]).toBe('Relay failed:\nstatus 502');
    expect(entries[2].querySelector('p')?.className).toContain('whitespace-pre-wrap');

    const boxes = screen.getAllByTestId('debug-data');
    expect(boxes.map((box) => box.textContent)).toEqual(['{\n  "prompt": "hi",\n  "conversation": []\n}', '"Bad Gateway"']);
    expect(boxes[0].className).toMatch(/max-h-40 overflow-auto/);
  });

  it.each([
    ['All', ['Sending query', 'Query started', 'Relay failed:\nstatus 502', 'NPS score: 9']],
    ['Requests', ['Sending query']],
    ['Responses', ['Query started']],
    ['Errors', ['Relay failed:\nstatus 502']],
    ['Info', ['NPS score: 9']],
  ])('filtered to %s shows only those entries', (label, messages) => {
    openViewer();
    choose(label);
    expect(shownMessages()).toEqual(messages);
    expect(screen.queryByText('No logs yet')).toBeNull();
  });

  it.each([
    ['an empty log', [] as DebugEntry[], 'All'],
    ['a log filtered to Errors without one', LOG.filter((entry) => entry.type !== 'error'), 'Errors'],
  ])('says "No logs yet" for %s', (_, entries, label) => {
    openViewer(entries);
    choose(label);
    expect(screen.getByText('No logs yet')).toBeTruthy();
    expect(screen.queryAllByTestId('debug-entry')).toEqual([]);
  });

  it('keeps its filter when closed and opened again', () => {
    openViewer();
    choose('Errors');
    fireEvent.click(screen.getByRole('button', { name: 'Close' }));
    expect(screen.queryByRole('dialog')).toBeNull();
    fireEvent.click(screen.getByRole('button', { name: 'open logs' }));
    expect(filterBox().selectedOptions[0].text).toBe('Errors');
    expect(shownMessages()).toEqual(['Relay failed:\nstatus 502']);
    expect([...filterBox().options].map((option) => option.text)).toEqual(['All', 'Requests', 'Responses', 'Errors', 'Info']);
  });

  it('draws a type it does not know with a grey badge', () => {
    openViewer([{ type: 'trace' as DebugEntry['type'], message: 'odd', timestamp: AT }]);
    const badge = screen.getByTestId('debug-entry').querySelector('span') as HTMLElement;
    expect([badge.textContent, badge.style.backgroundColor]).toEqual(['TRACE', 'rgb(148, 163, 184)']);
  });

  it('scrolls smoothly to the end when the number of entries changes, not when the filter does', () => {
    const view = openViewer(LOG.slice(0, 2));
    expect(scrolled).toHaveBeenCalledTimes(1);
    choose('Requests');
    expect(scrolled).toHaveBeenCalledTimes(1);
    view.rerender(page(LOG));
    expect(scrolled).toHaveBeenCalledTimes(2);
    expect(scrolled).toHaveBeenLastCalledWith({ behavior: 'smooth', block: 'end' });
  });
});
