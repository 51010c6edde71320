// The settings panel on its own: a named modal dialog with a side list of sections that the
// keyboard can walk, the focus going in on opening and back on closing, Tab kept inside, Escape
// closing, and a request bringing the user to the Claude key or the local models.
import { fireEvent, render, screen, within } from '@testing-library/react';
import { useState, type ReactElement } from 'react';
import { I18nextProvider } from 'react-i18next';
import { describe, expect, it, vi } from 'vitest';
import { createI18n } from '../i18n/setup';
import { CLAUDE_KEY_FIELD_ID } from './ClaudeKeyField';
import { headerButtonNamed } from './headerButton';
import { SettingsPanel } from './SettingsPanel';
import { SETTINGS_SECTIONS, type SettingsRequest, type SettingsSection } from './settingsSections';

const drawIn = (language: string, element: ReactElement) => render(<I18nextProvider i18n={createI18n(language)}>{element}</I18nextProvider>);

const SECTIONS: Record<SettingsSection, ReactElement> = {
  connection: (
    <>
      <input aria-label="Relay key" />
      <input id={CLAUDE_KEY_FIELD_ID} aria-label="Claude key" />
    </>
  ),
  localModels: <input type="checkbox" aria-label="Use Local LLM" />,
  jira: <input aria-label="Jira address" />,
  updates: <button type="button">Check for Updates</button>,
  appearance: <button type="button">Darker</button>,
  history: <button type="button">Export all history</button>,
  diagnostics: <button type="button">Debug Logs</button>,
};

/** The header's Settings button and the panel it opens and closes, as the root wires them. */
function Harness({ request = null, onClose }: { request?: SettingsRequest; onClose?: () => void }) {
  const [open, setOpen] = useState(true);
  return (
    <>
      <header>
        <button type="button" aria-label="Settings" onClick={() => setOpen((shown) => !shown)}>
          ⚙
        </button>
      </header>
      <textarea aria-label="Composer" defaultValue="half a question" />
      {open && (
        <SettingsPanel
          sections={SECTIONS}
          request={request}
          onClose={() => {
            onClose?.();
            setOpen(false);
          }}
          returnFocus={() => headerButtonNamed('Settings')}
        />
      )}
    </>
  );
}

const dialog = () => screen.getByRole('dialog', { name: /Settings/ });
const tab = (name: string) => screen.getByRole('tab', { name });
const chosen = () => screen.getAllByRole('tab').filter((element) => element.getAttribute('aria-selected') === 'true');
const key = (name: string, options: { shiftKey?: boolean } = {}) => fireEvent.keyDown(document.activeElement ?? document.body, { key: name, ...options });

describe('the settings panel', () => {
  it('is a named modal dialog whose side list names every section and shows one at a time', () => {
    drawIn('en', <Harness />);
    expect(dialog().getAttribute('aria-modal')).toBe('true');
    expect(dialog().getAttribute('data-testid')).toBe('settings-drawer');
    const list = within(dialog()).getByRole('tablist', { name: 'Settings sections' });
    expect(list.getAttribute('aria-orientation')).toBe('vertical');
    expect(within(list).getAllByRole('tab').map((element) => element.textContent)).toEqual([
      '🔑Connection',
      '💻Local models',
      '🎫Jira',
      '⬆️Updates',
      '🎨Appearance',
      '📜History',
      '🔍Diagnostics',
    ]);
    expect(chosen()).toEqual([tab('Connection')]);
    // The shown section is the tab panel the chosen tab controls, named by it; the others are hidden.
    const panel = screen.getByRole('tabpanel', { name: 'Connection' });
    expect(tab('Connection').getAttribute('aria-controls')).toBe(panel.id);
    expect(screen.getAllByRole('tabpanel')).toEqual([panel]);
    expect(within(panel).getByRole('textbox', { name: 'Relay key' })).toBeTruthy();
    expect(screen.getByTestId('settings-section-title').textContent).toBe('Connection');

    fireEvent.click(tab('Appearance'));
    expect(chosen()).toEqual([tab('Appearance')]);
    expect(screen.getByRole('tabpanel', { name: 'Appearance' })).toBeTruthy();
    expect(screen.getByTestId('settings-section-title').textContent).toBe('Appearance');
    expect(screen.queryByRole('textbox', { name: 'Relay key' })).toBeNull();
  });

  it('keeps what was typed in a section while another one is looked at', () => {
    drawIn('en', <Harness />);
    fireEvent.change(screen.getByRole('textbox', { name: 'Relay key' }), { target: { value: 'qvx_live_half' } });
    fireEvent.click(tab('Jira'));
    fireEvent.click(tab('Connection'));
    expect((screen.getByRole('textbox', { name: 'Relay key' }) as HTMLInputElement).value).toBe('qvx_live_half');
  });

  it('takes the focus to the chosen section on opening and walks the list with the arrow keys, Home and End', () => {
    drawIn('en', <Harness />);
    expect(document.activeElement).toBe(tab('Connection'));
    // Only the chosen tab is in the tab order.
    expect(screen.getAllByRole('tab').map((element) => element.tabIndex)).toEqual([0, -1, -1, -1, -1, -1, -1]);
    key('ArrowDown');
    expect(document.activeElement).toBe(tab('Local models'));
    expect(chosen()).toEqual([tab('Local models')]);
    expect(tab('Local models').tabIndex).toBe(0);
    key('ArrowUp');
    key('ArrowUp');
    expect(document.activeElement).toBe(tab('Diagnostics'));
    key('Home');
    expect(document.activeElement).toBe(tab('Connection'));
    key('End');
    expect(chosen()).toEqual([tab('Diagnostics')]);
    key('ArrowDown');
    expect(chosen()).toEqual([tab('Connection')]);
  });

  it('keeps Tab inside: past the last control to the first, and Shift+Tab from the first to the last', () => {
    drawIn('en', <Harness />);
    const close = screen.getByRole('button', { name: 'Close settings' });
    const last = screen.getByRole('textbox', { name: 'Claude key' });
    last.focus();
    expect(key('Tab')).toBe(false);
    expect(document.activeElement).toBe(tab('Connection'));
    expect(key('Tab', { shiftKey: true })).toBe(false);
    expect(document.activeElement).toBe(last);
    // In between, the browser's own step stays inside, so it is left alone.
    close.focus();
    expect(key('Tab')).toBe(true);
    // Focus that wanders out (a shortcut to the composer) is brought back.
    screen.getByRole('textbox', { name: 'Composer' }).focus();
    expect(dialog().contains(document.activeElement)).toBe(true);
  });

  it.each([
    ['Escape', () => key('Escape')],
    ['its ✕', () => fireEvent.click(screen.getByRole('button', { name: 'Close settings' }))],
  ])('closes with %s and gives the focus back to the header’s Settings button, the page behind untouched', (_, close) => {
    const onClose = vi.fn();
    drawIn('en', <Harness onClose={onClose} />);
    fireEvent.click(tab('Updates'));
    close();
    expect(onClose).toHaveBeenCalledTimes(1);
    expect(screen.queryByRole('dialog')).toBeNull();
    expect(document.activeElement).toBe(screen.getByRole('button', { name: 'Settings' }));
    expect((screen.getByRole('textbox', { name: 'Composer' }) as HTMLTextAreaElement).value).toBe('half a question');
    // Opened again, it starts at the connection.
    fireEvent.click(screen.getByRole('button', { name: 'Settings' }));
    expect(chosen()).toEqual([tab('Connection')]);
    expect(document.activeElement).toBe(tab('Connection'));
  });

  it('leaves Escape and Tab to a dialog opened over it', () => {
    const onClose = vi.fn();
    drawIn('en', <Harness onClose={onClose} />);
    const viewer = document.createElement('div');
    viewer.setAttribute('role', 'dialog');
    viewer.setAttribute('aria-modal', 'true');
    const inViewer = document.createElement('button');
    viewer.append(inViewer);
    document.body.append(viewer);
    try {
      inViewer.focus();
      expect(document.activeElement).toBe(inViewer);
      key('Escape');
      expect(onClose).not.toHaveBeenCalled();
      expect(key('Tab')).toBe(true);
    } finally {
      viewer.remove();
    }
    key('Escape');
    expect(onClose).toHaveBeenCalledTimes(1);
  });

  it.each<[SettingsRequest, string, () => HTMLElement]>([
    ['claudeKey', 'Connection', () => screen.getByRole('textbox', { name: 'Claude key' })],
    ['localModels', 'Local models', () => screen.getByRole('tabpanel', { name: 'Local models' })],
  ])('opened for %s, shows %s and puts the focus there', (request, section, target) => {
    drawIn('en', <Harness request={request} />);
    expect(chosen()).toEqual([tab(section)]);
    expect(document.activeElement).toBe(target());
  });

  it('goes to what a request names when it comes while the panel is open', () => {
    const { rerender } = drawIn('en', <Harness />);
    fireEvent.click(tab('Jira'));
    rerender(
      <I18nextProvider i18n={createI18n('en')}>
        <Harness request="localModels" />
      </I18nextProvider>,
    );
    expect(chosen()).toEqual([tab('Local models')]);
    expect(document.activeElement).toBe(screen.getByRole('tabpanel', { name: 'Local models' }));
  });

  it.each(['ar', 'he', 'de', 'ja'])('names the dialog, its list, its sections and its ✕ in %s', (language) => {
    drawIn(language, <Harness />);
    const i18n = createI18n(language);
    expect(dialog).toThrow();
    const named = screen.getByRole('dialog', { name: new RegExp(i18n.t('settingsPanel.title')) });
    expect(within(named).getByRole('tablist', { name: i18n.t('settingsPanel.sections') })).toBeTruthy();
    expect(within(named).getAllByRole('tab').map((element) => element.textContent?.replace(/^\P{L}+/u, ''))).toEqual(
      SETTINGS_SECTIONS.map((section) => i18n.t(`settingsPanel.${section}`)),
    );
    expect(within(named).getByRole('button', { name: i18n.t('settingsPanel.close') })).toBeTruthy();
    expect(screen.getByTestId('settings-section-title').textContent).not.toBe('Connection');
  });
});
