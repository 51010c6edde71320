// "‹ 2/3 ›" beside the first message of a turn that has versions: the previous and the next
// version. The marks point the way lines run, so they swap in a right-to-left language.
import { useTranslation } from 'react-i18next';
import type { ConversationMessage } from '../domain';
import { versionPlace } from './versions';

interface Props {
  message: ConversationMessage;
  /** The message's position in the conversation. */
  position: number;
  /** A reply is streaming: the versions stay as they are. */
  busy: boolean;
  onSwitch: (position: number, target: number) => void;
}

export function VersionSwitch({ message, position, busy, onSwitch }: Props) {
  const { t, i18n } = useTranslation();
  const place = versionPlace(message);
  if (place === null) return null;
  const rtl = i18n.dir() === 'rtl';
  // `shown` counts from 1; targets count from 0.
  const current = place.shown - 1;
  return (
    <span className="version-switch" data-testid="version-switch">
      <button
        type="button"
        className="version-switch-button"
        aria-label={t('versions.previous')}
        title={t('versions.previous')}
        disabled={busy || current === 0}
        onClick={() => onSwitch(position, current - 1)}
      >
        {rtl ? '›' : '‹'}
      </button>
      <span dir="ltr" className="tabular-nums">
        {place.shown}/{place.count}
      </span>
      <button
        type="button"
        className="version-switch-button"
        aria-label={t('versions.next')}
        title={t('versions.next')}
        disabled={busy || place.shown === place.count}
        onClick={() => onSwitch(position, current + 1)}
      >
        {rtl ? '‹' : '›'}
      </button>
    </span>
  );
}
