// The page's first script, kept small: it sends the start-up requests to the core at once, then
// brings in the interface (a file of its own) while the interface font arrives, and draws it
// when both are there.
import '@fontsource-variable/nunito';
import { isNative } from './bridge';
import { forwardConsoleToLog } from './consoleForwarding';
import { whenInterfaceFontReady } from './interfaceFont';
import { askEarly } from './root/startupRequests';
import './styles.css';

// First of all, so that whatever goes wrong while the page starts reaches the application's log.
if (isNative()) forwardConsoleToLog(console, window);

const root = document.getElementById('root');
if (root) {
  askEarly();
  const interfaceCode = import('./root/mount');
  void Promise.all([interfaceCode, whenInterfaceFontReady(document.fonts)]).then(([{ mount }]) => mount(root));
}
