// A prompt opened for editing: its text in a text area, Enter sends the edit (Shift+Enter a new
// line), Escape leaves it as it was.
import { useEffect, useRef, useState } from 'react';
import { useTranslation } from 'react-i18next';
import { isBlank } from './chatFlow';

interface Props {
  text: string;
  /** A reply is streaming: the edit cannot go yet. */
  busy: boolean;
  onSubmit: (text: string) => void;
  onCancel: () => void;
}

export function EditableUserMessage({ text, busy, onSubmit, onCancel }: Props) {
  const { t } = useTranslation();
  const [draft, setDraft] = useState(text);
  const field = useRef<HTMLTextAreaElement>(null);
  useEffect(() => {
    const element = field.current;
    if (!element) return;
    element.focus();
    element.setSelectionRange(element.value.length, element.value.length);
  }, []);
  const sendable = !busy && !isBlank(draft);
  const submit = () => {
    if (sendable) onSubmit(draft);
  };

  return (
    <div className="prompt-editor">
      <textarea
        ref={field}
        dir="auto"
        aria-label={t('versions.editLabel')}
        className="prompt-editor-field"
        rows={Math.min(12, Math.max(2, draft.split('\n').length))}
        value={draft}
        onChange={(event) => setDraft(event.target.value)}
        onKeyDown={(event) => {
          if (event.key === 'Escape') {
            event.preventDefault();
            event.stopPropagation();
            onCancel();
          } else if (event.key === 'Enter' && !event.shiftKey && !event.nativeEvent.isComposing) {
            event.preventDefault();
            submit();
          }
        }}
      />
      <div className="flex justify-end gap-2">
        <button type="button" className="prompt-editor-cancel" onClick={onCancel}>
          {t('versions.cancel')}
        </button>
        <button type="button" className="prompt-editor-send" disabled={!sendable} onClick={submit}>
          {t('versions.send')}
        </button>
      </div>
    </div>
  );
}
