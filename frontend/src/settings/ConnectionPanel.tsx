// The relay key and its check, the Claude key, and below a thin rule the local model's part,
// unless the local models are shown elsewhere (the settings panel gives them a section of their own).
import { useEffect, useRef, type ReactNode } from 'react';
import { useTranslation } from 'react-i18next';
import { hostName, keyPortalUrl, PRODUCT_SITE, RELAY_KEY_PREFIXES, withoutScheme } from '../config';
import type { KeyStatus } from '../domain';
import { LocalModelPanel } from '../localModels/LocalModelPanel';
import type { DebugSink } from '../localModels/useLocalModels';
import type { LocalModelStore } from '../localModels/useLocalModelStore';

interface Props {
  apiKey: string;
  keyStatus: KeyStatus;
  onEdit: (key: string) => void;
  onConnect: () => void;
  /** Where the local part's debug entries go; until a log is handed in they are dropped. */
  onDebugEntry?: DebugSink;
  localModels?: LocalModelStore;
  /** The Claude key's field, when the chat can use Claude. */
  claudeKey?: ReactNode;
  /** The drawer was opened to bring the user to the local models. */
  focusLocalModels?: boolean;
  /** Whether the local model's part is shown here, below the keys. */
  withLocalModels?: boolean;
}

const dropEntry: DebugSink = () => {};

export function ConnectionPanel({ apiKey, keyStatus, onEdit, onConnect, onDebugEntry = dropEntry, localModels, claudeKey, focusLocalModels = false, withLocalModels = true }: Props) {
  const { t } = useTranslation();
  const localPart = useRef<HTMLDivElement>(null);
  useEffect(() => {
    if (!focusLocalModels) return;
    localPart.current?.scrollIntoView?.({ block: 'nearest' });
    localPart.current?.focus();
  }, [focusLocalModels]);
  const blank = apiKey.trim() === '';
  const validating = keyStatus === 'validating';

  let label = t('settings.connect');
  if (validating) label = t('settings.connecting');
  else if (keyStatus === 'valid') label = `✓ ${t('settings.connected')}`;

  return (
    <div className="space-y-4">
      <section aria-label="Quorvex API" className="space-y-2.5">
        <p className="text-xs text-muted-foreground">
          {t('settings.quorvexHint', {
            portal: withoutScheme(keyPortalUrl()),
            site: hostName(PRODUCT_SITE),
          })}
        </p>
        <div className="flex gap-2">
          <input
            type="password"
            autoComplete="off"
            spellCheck={false}
            value={apiKey}
            onChange={(event) => onEdit(event.target.value)}
            onKeyDown={(event) => {
              if (event.key === 'Enter') onConnect();
            }}
            placeholder={t('settings.placeholderQuorvex', {
              livePrefix: RELAY_KEY_PREFIXES.live,
              productPrefix: RELAY_KEY_PREFIXES.product,
            })}
            aria-label={t('settings.placeholderQuorvex', {
              livePrefix: RELAY_KEY_PREFIXES.live,
              productPrefix: RELAY_KEY_PREFIXES.product,
            })}
            aria-invalid={keyStatus === 'invalid'}
            className="field font-mono placeholder:font-sans aria-[invalid=true]:border-destructive aria-[invalid=true]:ring-2 aria-[invalid=true]:ring-destructive/40"
          />
          <button
            type="button"
            onClick={onConnect}
            disabled={validating || blank}
            className={`shrink-0 rounded-lg px-4 py-2 text-sm font-bold transition disabled:cursor-not-allowed disabled:opacity-50 ${
              keyStatus === 'valid'
                ? 'border border-emerald-500/50 bg-emerald-500/15 text-emerald-300'
                : 'bg-primary text-primary-foreground hover:brightness-110'
            }`}
          >
            {label}
          </button>
        </div>
        {keyStatus === 'unreachable' && (
          <p role="status" data-testid="relay-not-reached" className="text-xs text-amber-300">
            {t('settings.relayNotReached', {
              defaultValue: 'The relay could not be reached, so the key was not checked. It stays as typed; press Connect to try again.',
            })}
          </p>
        )}
      </section>
      {claudeKey !== undefined && (
        <>
          <hr className="border-border" />
          {claudeKey}
        </>
      )}
      {withLocalModels && (
        <>
          <hr className="border-border" />
          <div ref={localPart} tabIndex={-1} className="rounded-lg focus:outline-none focus-visible:ring-2 focus-visible:ring-ring">
            <LocalModelPanel apiKey={apiKey} onDebugEntry={onDebugEntry} store={localModels} />
          </div>
        </>
      )}
    </div>
  );
}
