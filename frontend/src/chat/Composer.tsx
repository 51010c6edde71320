// The foot of the chat: the prompt field, Send or Stop, and Retry Last Prompt, below the
// conversation's own toolbar (its model and settings) when one is given.
import { useLayoutEffect, useRef, type ReactNode } from 'react';
import { useTranslation } from 'react-i18next';
import { AttachButton } from '../attachments/AttachButton';
import { AttachmentTray } from '../attachments/AttachmentTray';
import { DropOverlay } from '../attachments/DropOverlay';
import { useComposerAttachments } from '../attachments/useComposerAttachments';
import { preloadRenderer } from '../render/rendererChunk';
import { isBlank } from './chatFlow';

/** Six rows of 20 px plus the field's padding. */
export const COMPOSER_MAX_HEIGHT = 20 * 6 + 16;

interface Props {
  id: string;
  value: string;
  connected: boolean;
  loading: boolean;
  canRetry: boolean;
  onChange: (value: string) => void;
  onSend: (text: string) => void;
  onStop: () => void;
  onRetry: () => void;
  toolbar?: ReactNode;
  /** A tooltip on Stop (the relay's reply cannot be stopped on the server). */
  stopHint?: string;
}

export function Composer({ id, value, connected, loading, canRetry, onChange, onSend, onStop, onRetry, toolbar, stopHint }: Props) {
  const { t } = useTranslation();
  const field = useRef<HTMLTextAreaElement>(null);
  const disabled = !connected || loading;
  const attachments = useComposerAttachments();
  const canSend = !isBlank(value) || attachments.files.length > 0;
  const send = () => onSend(attachments.takeInto(value));

  useLayoutEffect(() => {
    const element = field.current;
    if (!element) return;
    element.style.height = 'auto';
    element.style.height = `${Math.min(element.scrollHeight, COMPOSER_MAX_HEIGHT)}px`;
  }, [value]);

  return (
    <div className={`shrink-0 border-t border-border bg-card/60 px-4 pb-3 backdrop-blur ${toolbar ? 'pt-2' : 'pt-3'}`}>
      {toolbar}
      <AttachmentTray files={attachments.files} problems={attachments.problems} onRemove={attachments.remove} />
      <DropOverlay shown={attachments.dragging} />
      <div className="mx-auto flex w-full max-w-4xl items-end gap-2">
        <AttachButton onChoose={(files) => void attachments.add(files)} disabled={loading} />
        <textarea
          id={id}
          ref={field}
          rows={1}
          dir="auto"
          value={value}
          disabled={disabled}
          placeholder={connected ? t('input.placeholderConnected') : t('input.placeholderDisconnected')}
          onChange={(event) => {
            // A reply is coming: its renderer loads while the prompt is written.
            preloadRenderer();
            onChange(event.target.value);
          }}
          onKeyDown={(event) => {
            if (event.key !== 'Enter' || event.shiftKey || event.nativeEvent.isComposing) return;
            event.preventDefault();
            if (canSend) send();
          }}
          className="field min-h-[42px] flex-1 resize-none overflow-y-auto rounded-xl py-2.5 leading-5 disabled:cursor-not-allowed disabled:opacity-60"
        />
        {loading ? (
          <button type="button" onClick={onStop} title={stopHint} className="composer-button bg-destructive text-destructive-foreground">
            {t('input.stop')}
          </button>
        ) : (
          <button
            type="button"
            disabled={disabled || !canSend}
            onClick={send}
            className="composer-button bg-primary text-primary-foreground"
          >
            {t('input.send')}
          </button>
        )}
        <button type="button" disabled={loading || !canRetry} onClick={onRetry} className="composer-button bg-muted text-foreground">
          {t('main.retryLast')}
        </button>
      </div>
    </div>
  );
}
