// The guard around the whole interface: a render failure replaces the window with a calm notice.
import { Component, type ErrorInfo, type ReactNode } from 'react';
import { Translation } from 'react-i18next';

interface Props {
  children: ReactNode;
  /** How "Reload App" restarts the page; the browser's reload unless a test says otherwise. */
  reload?: () => void;
}

interface State {
  error: unknown;
  failed: boolean;
}

export class ErrorScreen extends Component<Props, State> {
  state: State = { error: null, failed: false };

  static getDerivedStateFromError(error: unknown): State {
    return { error, failed: true };
  }

  componentDidCatch(error: unknown, info: ErrorInfo): void {
    console.error('The interface failed to render:', error, info.componentStack);
  }

  private readonly reloadApp = () => {
    this.setState({ error: null, failed: false });
    (this.props.reload ?? (() => window.location.reload()))();
  };

  render() {
    if (!this.state.failed) return this.props.children;
    const { error } = this.state;
    const message = error instanceof Error && error.message ? error.message : null;
    return (
      <Translation>
        {(t) => (
          <div role="alert" className="flex h-full items-center justify-center bg-night-violet p-6">
            <div className="flex max-w-md flex-col items-center gap-4 text-center">
              <span className="text-6xl" aria-hidden="true">
                ⚠️
              </span>
              <h1 className="text-2xl font-extrabold text-white">{t('errorScreen.title', 'Something went wrong')}</h1>
              {/* What failed is the program's own English: it keeps its own direction in any page. */}
              <p dir={message ? 'ltr' : undefined} lang={message ? 'en' : undefined} className="break-words text-sm text-slate-300">
                {message ?? t('errorScreen.unexpected', 'An unexpected error occurred')}
              </p>
              <button type="button" className="button-glow mt-2 px-6 py-2.5" onClick={this.reloadApp}>
                {t('errorScreen.reload', 'Reload App')}
              </button>
            </div>
          </div>
        )}
      </Translation>
    );
  }
}
