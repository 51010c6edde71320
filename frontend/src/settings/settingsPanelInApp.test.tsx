// The settings panel as the main view opens it: from the header's Settings button, over the chat,
// which keeps its list, its scroll and its composer text; the panels in their sections; and the
// focus back on the Settings button however the panel closes.
import { fireEvent, render, screen, waitFor, within } from '@testing-library/react';
import { describe, expect, it } from 'vitest';
import { App } from '../root/App';
import { installFakeCore } from '../testSupport/fakeCore';

const ONBOARDED = { quorvex_privacy_accepted: 'true', quorvex_language_selected: 'true' };

async function mainView(secrets: Record<string, string> = { quorvex_api_key: 'qvx_live_saved' }) {
  for (const [key, value] of Object.entries(ONBOARDED)) localStorage.setItem(key, value);
  const core = installFakeCore({ secrets });
  render(<App />);
  fireEvent.click(await screen.findByRole('button', { name: 'Start Chatting' }));
  await screen.findByRole('banner');
  return core;
}

const settingsButton = () => within(screen.getByRole('banner')).getByRole('button', { name: 'Settings' });
const panel = () => screen.getByRole('dialog', { name: /Settings/ });
const section = (name: string) => fireEvent.click(within(panel()).getByRole('tab', { name }));

describe('the settings panel in the main view', () => {
  it('opens over the chat and leaves its list, scroll and composer text as they were', async () => {
    await mainView();
    const composer = document.getElementById('composer') as HTMLTextAreaElement;
    fireEvent.change(composer, { target: { value: 'A question half typed' } });
    const list = screen.getByTestId('message-list');
    list.scrollTop = 120;

    fireEvent.click(settingsButton());
    expect(panel().getAttribute('aria-modal')).toBe('true');
    expect(settingsButton().getAttribute('aria-pressed')).toBe('true');
    expect(document.activeElement).toBe(within(panel()).getByRole('tab', { name: 'Connection' }));
    fireEvent.keyDown(document.activeElement as Element, { key: 'Escape' });

    expect(screen.queryByRole('dialog')).toBeNull();
    expect(document.activeElement).toBe(settingsButton());
    expect(settingsButton().getAttribute('aria-pressed')).toBe('false');
    expect(screen.getByTestId('message-list')).toBe(list);
    expect(list.scrollTop).toBe(120);
    expect(document.getElementById('composer')).toBe(composer);
    expect(composer.value).toBe('A question half typed');
  });

  it('puts every panel in its section: the keys and the credits under Connection, the local models, Jira, updates, appearance, history and the debug log each in their own', async () => {
    await mainView();
    fireEvent.click(settingsButton());
    const shown = () => within(screen.getByRole('tabpanel'));
    expect(shown().getByPlaceholderText('Quorvex API key (qvx_live_... or nzc_...)')).toBeTruthy();
    expect(shown().getByRole('region', { name: 'Claude API key' })).toBeTruthy();
    expect(screen.getByRole('tabpanel').querySelector('#usage-heading')).not.toBeNull();
    // The local models have a section of their own, not a part of the connection's.
    expect(shown().queryByRole('checkbox', { name: /Use Local LLM/ })).toBeNull();
    section('Local models');
    expect(shown().getByRole('checkbox', { name: /Use Local LLM/ })).toBeTruthy();
    section('Jira');
    expect(shown().getByRole('heading', { name: /Jira Integration/ })).toBeTruthy();
    section('Updates');
    expect(shown().getByRole('button', { name: 'Check for Updates' })).toBeTruthy();
    section('Appearance');
    expect(shown().getByRole('group', { name: 'Theme' })).toBeTruthy();
    section('History');
    expect(shown().getByRole('button', { name: /Export all history/ })).toBeTruthy();
    section('Diagnostics');
    fireEvent.click(shown().getByRole('button', { name: /Debug Logs/ }));
    // The viewer opens over the panel, and Escape there is not the panel's.
    expect(screen.getByRole('dialog', { name: 'Debug Logs' })).toBeTruthy();
    fireEvent.keyDown(document.activeElement ?? document.body, { key: 'Escape' });
    expect(panel()).toBeTruthy();
  });

  it('gives the focus back to the Settings button when a connected key closes it', async () => {
    await mainView({});
    // Chatting without a key starts with the panel open, at the connection.
    expect(panel()).toBeTruthy();
    expect(document.activeElement).toBe(within(panel()).getByRole('tab', { name: 'Connection' }));
    fireEvent.change(screen.getByPlaceholderText('Quorvex API key (qvx_live_... or nzc_...)'), { target: { value: 'qvx_live_typed' } });
    fireEvent.click(screen.getByRole('button', { name: 'Connect' }));
    await waitFor(() => expect(screen.queryByRole('dialog')).toBeNull());
    expect(document.activeElement).toBe(settingsButton());
  });

  it('gives the focus back to the Settings button when its ✕ closes it', async () => {
    await mainView();
    fireEvent.click(settingsButton());
    section('Appearance');
    fireEvent.click(within(panel()).getByRole('button', { name: 'Close settings' }));
    expect(document.activeElement).toBe(settingsButton());
  });
});
