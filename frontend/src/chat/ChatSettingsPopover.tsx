// The conversation's own settings beside the model picker: for now its system prompt, sent to
// whichever back end answers. A small popover: its button says whether it is open, Escape or Done
// closes it and gives the focus back to the button.
import { useEffect, useId, useRef, useState } from 'react';
import { useTranslation } from 'react-i18next';

interface Props {
  systemPrompt: string;
  onSystemPrompt: (text: string) => void;
}

export function ChatSettingsPopover({ systemPrompt, onSystemPrompt }: Props) {
  const { t } = useTranslation();
  const [open, setOpen] = useState(false);
  const button = useRef<HTMLButtonElement>(null);
  const field = useRef<HTMLTextAreaElement>(null);
  const panelId = useId();
  const set = systemPrompt.trim() !== '';

  useEffect(() => {
    if (open) field.current?.focus();
  }, [open]);

  const close = () => {
    setOpen(false);
    button.current?.focus();
  };

  return (
    <div className="relative">
      <button
        ref={button}
        type="button"
        aria-expanded={open}
        aria-controls={panelId}
        onClick={() => setOpen(!open)}
        className={`chat-settings-button ${set ? 'text-secondary' : ''}`}
      >
        <span aria-hidden="true">⚙</span> {t('chatSettings.open')}
        {set && <span aria-hidden="true" className="ms-1 inline-block h-1.5 w-1.5 rounded-full bg-secondary" />}
      </button>
      {open && (
        <div
          id={panelId}
          role="dialog"
          aria-label={t('chatSettings.title')}
          onKeyDown={(event) => {
            if (event.key !== 'Escape') return;
            event.stopPropagation();
            close();
          }}
          className="absolute bottom-full start-0 z-30 mb-2 w-[min(24rem,calc(100vw-2rem))] animate-rise-in space-y-2 rounded-xl border border-border bg-popover p-3 text-popover-foreground shadow-2xl shadow-black/40"
        >
          <label className="block text-xs font-bold uppercase tracking-wide text-secondary" htmlFor={`${panelId}-prompt`}>
            {t('chatSettings.systemPrompt')}
          </label>
          <textarea
            id={`${panelId}-prompt`}
            ref={field}
            dir="auto"
            rows={4}
            value={systemPrompt}
            placeholder={t('chatSettings.systemPromptPlaceholder')}
            onChange={(event) => onSystemPrompt(event.target.value)}
            className="field resize-y text-sm"
          />
          <div className="flex items-center justify-between gap-2">
            <p className="text-xs text-muted-foreground">{t('chatSettings.systemPromptHint')}</p>
            <button type="button" onClick={close} className="rounded-md bg-primary px-3 py-1 text-xs font-bold text-primary-foreground hover:brightness-110">
              {t('chatSettings.done')}
            </button>
          </div>
        </div>
      )}
    </div>
  );
}
