import { fireEvent, render, screen, waitFor } from '@testing-library/react';
import { beforeEach, describe, expect, it } from 'vitest';
import { App } from '../root/App';
import { commandsCalled, installFakeCore } from '../testSupport/fakeCore';

beforeEach(() => {
  localStorage.setItem('quorvex_privacy_accepted', 'true');
  localStorage.setItem('quorvex_language_selected', 'true');
});

describe('Start Chatting on the welcome screen', () => {
  it.each([
    { typed: '  qvx_live_typed  ', saved: 'qvx_live_typed', badge: 'Quorvex API', drawerOpen: false },
    { typed: '   ', saved: undefined, badge: 'Not Connected', drawerOpen: true },
    { typed: '', saved: undefined, badge: 'Not Connected', drawerOpen: true },
  ])('with the field holding "$typed" saves $saved', async ({ typed, saved, badge, drawerOpen }) => {
    const core = installFakeCore();
    render(<App />);
    fireEvent.change(await screen.findByPlaceholderText('Enter API Key'), { target: { value: typed } });
    fireEvent.click(screen.getByRole('button', { name: 'Start Chatting' }));

    await screen.findByRole('banner');
    await waitFor(() => expect(core.secrets.get('quorvex_api_key')).toBe(saved));
    expect(commandsCalled(core.invoke, 'secret_save')).toHaveLength(saved === undefined ? 0 : 1);
    expect(commandsCalled(core.invoke, 'quorvex_validate_key')).toEqual([]);
    expect(screen.getByTestId('connection-badge').textContent).toBe(badge);
    expect(screen.queryByTestId('settings-drawer') !== null).toBe(drawerOpen);
  });
});
