// The header's companion badge opens the companion's own small window. The core owns the window;
// the page only asks for it, and a failure is no concern of the chat.
import { invoke, isNative, unavailable } from '../bridge';
import { commandName } from '../contract';

const OPEN_COMPANION_WINDOW = commandName('open_companion_window');

export async function openCompanionWindow(): Promise<void> {
  if (!isNative()) throw new Error(unavailable('openCompanionWindow'));
  await invoke(OPEN_COMPANION_WINDOW, {});
}

/** For the badge's click: asks for the window and writes a refusal to the console. */
export function showCompanionWindow(): void {
  openCompanionWindow().catch((reason) => console.error('Failed to open the companion window:', reason));
}
