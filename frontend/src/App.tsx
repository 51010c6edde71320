import { useEffect, useState } from 'react';
import { errorText, getAppVersion, isNative } from './bridge';

type VersionState =
  | { kind: 'loading' }
  | { kind: 'known'; version: string }
  | { kind: 'unreachable' }
  | { kind: 'failed'; message: string };

function initialState(): VersionState {
  return isNative() ? { kind: 'loading' } : { kind: 'unreachable' };
}

export function App() {
  const [state, setState] = useState<VersionState>(initialState);

  useEffect(() => {
    if (!isNative()) return;
    let current = true;
    getAppVersion().then(
      (version) => current && setState({ kind: 'known', version }),
      (reason) => {
        console.error('Failed to load app version:', reason);
        if (current) setState({ kind: 'failed', message: errorText(reason) });
      },
    );
    return () => {
      current = false;
    };
  }, []);

  return (
    <main className="shell">
      <section className="card" aria-labelledby="product-title">
        <img className="mark" src="/favicon.png" alt="" width={56} height={56} />
        <h1 id="product-title">Nimbo Zorbi Coding</h1>
        <p className="tagline">Your coding companion</p>
        <StatusLine state={state} />
      </section>
    </main>
  );
}

function StatusLine({ state }: { state: VersionState }) {
  switch (state.kind) {
    case 'loading':
      return <p className="status muted">Connecting to the core…</p>;
    case 'known':
      return (
        <p className="status version" data-testid="app-version">
          Version {state.version}
        </p>
      );
    case 'unreachable':
      return (
        <p className="status note" role="note">
          The core is not reachable from this browser. Start the desktop app to use Nimbo Zorbi
          Coding.
        </p>
      );
    case 'failed':
      return (
        <p className="status error" role="alert">
          {state.message}
        </p>
      );
  }
}
