// The Claude key's part of the connection panel, styled like the relay key's: a hidden field,
// Save (which checks the key) and Remove once one is saved, and the check's verdict beside them.
// A network failure is told as "could not check", with its reason, never as a refused key.
import { useEffect, useRef, useState } from 'react';
import { useTranslation } from 'react-i18next';
import type { ClaudeKeyStatus } from './useClaudeKey';

export const CLAUDE_KEY_FIELD_ID = 'claude-key-field';

interface Props {
  saved: boolean;
  status: ClaudeKeyStatus;
  /** The drawer was opened to bring the user here. */
  focus: boolean;
  onSave: (key: string) => void;
  onRemove: () => void;
}

export function ClaudeKeyField({ saved, status, focus, onSave, onRemove }: Props) {
  const { t } = useTranslation();
  const [typed, setTyped] = useState('');
  const field = useRef<HTMLInputElement>(null);
  const checking = status.kind === 'checking';

  useEffect(() => {
    if (!focus) return;
    field.current?.scrollIntoView?.({ block: 'nearest' });
    field.current?.focus();
  }, [focus]);

  const save = () => {
    if (typed.trim() === '' || checking) return;
    onSave(typed);
    setTyped('');
  };

  // A key being typed is one to save; the saved one shows its verdict.
  const connected = saved && status.kind === 'valid' && typed === '';
  let label = t('settings.claudeSave');
  if (checking) label = t('settings.connecting');
  else if (connected) label = `✓ ${t('settings.connected')}`;

  const verdict = {
    idle: null,
    checking: null,
    valid: null,
    refused: t('settings.claudeRefused'),
    unreachable: status.kind === 'unreachable' ? t('settings.claudeUnchecked', { reason: status.detail }) : null,
    notKept: status.kind === 'notKept' ? t('settings.claudeNotKept', { reason: status.detail }) : null,
  }[status.kind];

  return (
    <section aria-label={t('settings.claudeSection')} className="space-y-2.5">
      <p className="text-xs text-muted-foreground">{saved ? t('settings.claudeHintSaved') : t('settings.claudeHint')}</p>
      <div className="flex gap-2">
        <input
          id={CLAUDE_KEY_FIELD_ID}
          ref={field}
          type="password"
          autoComplete="off"
          spellCheck={false}
          value={typed}
          onChange={(event) => setTyped(event.target.value)}
          onKeyDown={(event) => {
            if (event.key === 'Enter') save();
          }}
          placeholder={t('settings.claudePlaceholder')}
          aria-label={t('settings.claudePlaceholder')}
          aria-invalid={status.kind === 'refused'}
          className="field font-mono placeholder:font-sans aria-[invalid=true]:border-destructive aria-[invalid=true]:ring-2 aria-[invalid=true]:ring-destructive/40"
        />
        <button
          type="button"
          onClick={save}
          disabled={checking || typed.trim() === ''}
          className={`shrink-0 rounded-lg px-4 py-2 text-sm font-bold transition disabled:cursor-not-allowed disabled:opacity-50 ${
            connected
              ? 'border border-emerald-500/50 bg-emerald-500/15 text-emerald-300'
              : 'bg-primary text-primary-foreground hover:brightness-110'
          }`}
        >
          {label}
        </button>
        {saved && (
          <button
            type="button"
            onClick={onRemove}
            disabled={checking}
            className="shrink-0 rounded-lg bg-muted px-3 py-2 text-sm font-semibold text-foreground transition hover:brightness-110 disabled:cursor-not-allowed disabled:opacity-50"
          >
            {t('settings.claudeRemove')}
          </button>
        )}
      </div>
      {verdict !== null && (
        <p role="status" className={`text-xs ${status.kind === 'refused' ? 'text-destructive' : 'text-amber-300'}`}>
          {verdict}
        </p>
      )}
    </section>
  );
}
