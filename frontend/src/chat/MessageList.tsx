// The open conversation, top to bottom, as plain text with its line breaks kept.
import { useTranslation } from 'react-i18next';
import type { CompanionInfo } from '../commands';
import type { ConversationMessage } from '../shell/mainViewState';
import { EmptyChat } from './EmptyChat';

const ROLE_STYLE: Record<ConversationMessage['role'], string> = {
  user: 'ms-auto border-primary/30 bg-primary/15',
  assistant: 'me-auto border-border bg-card',
  system: 'mx-auto border-secondary/30 bg-secondary/10 text-sm',
};

export function MessageList({ messages, companion }: { messages: ConversationMessage[]; companion: CompanionInfo | null }) {
  const { t } = useTranslation();
  if (messages.length === 0) return <EmptyChat companion={companion} />;
  const roleName = { user: t('message.you'), assistant: t('message.ai'), system: t('message.system') };

  return (
    <ol className="mx-auto flex w-full max-w-3xl flex-col gap-3 px-4 py-5">
      {messages.map((message, index) => (
        <li
          key={index}
          data-role={message.role}
          className={`max-w-[85%] rounded-xl border px-4 py-2.5 ${ROLE_STYLE[message.role]}`}
        >
          <p className="text-[11px] font-bold uppercase tracking-wide text-muted-foreground">{roleName[message.role]}</p>
          <p className="whitespace-pre-wrap break-words text-foreground">{message.content}</p>
        </li>
      ))}
    </ol>
  );
}
