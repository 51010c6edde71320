// What can be done with a turn, under its message: edit a prompt (the pencil, shown on hover and
// on focus), regenerate the last reply, and switch between the turn's versions. All of it waits
// while a reply streams. The two buttons are icons named by their labels, drawn by the style
// sheet, as the reply's other small buttons are.
import { useTranslation } from 'react-i18next';
import type { ConversationMessage } from '../domain';
import type { TurnControls } from './useTurns';
import { VersionSwitch } from './VersionSwitch';

interface Props {
  message: ConversationMessage;
  position: number;
  turns: TurnControls;
  busy: boolean;
  /** This is the reply that may be regenerated. */
  canRegenerate: boolean;
}

export function TurnBar({ message, position, turns, busy, canRegenerate }: Props) {
  const { t } = useTranslation();
  const isUser = message.role === 'user';
  const hasVersions = (message.versions?.others.length ?? 0) > 0;
  if (!isUser && !canRegenerate && !hasVersions) return null;
  return (
    <div className={`turn-bar ${isUser ? 'justify-end' : 'justify-start'}`}>
      {hasVersions && <VersionSwitch message={message} position={position} busy={busy} onSwitch={turns.switchVersion} />}
      {isUser && (
        <button
          type="button"
          className="turn-edit-button"
          aria-label={t('versions.edit')}
          title={t('versions.edit')}
          disabled={busy}
          onClick={() => turns.startEdit(position)}
        />
      )}
      {canRegenerate && (
        <button
          type="button"
          className="turn-regenerate-button"
          aria-label={t('versions.regenerate')}
          title={t('versions.regenerate')}
          disabled={busy}
          onClick={turns.regenerate}
        />
      )}
    </div>
  );
}
