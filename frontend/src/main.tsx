import { StrictMode } from 'react';
import { createRoot } from 'react-dom/client';
import '@fontsource-variable/nunito';
import { whenInterfaceFontReady } from './interfaceFont';
import { App } from './shell/App';
import { askEarly } from './shell/startupRequests';
import './styles.css';

const root = document.getElementById('root');
if (root) {
  askEarly();
  void whenInterfaceFontReady(document.fonts).then(() =>
    createRoot(root).render(
      <StrictMode>
        <App />
      </StrictMode>,
    ),
  );
}
