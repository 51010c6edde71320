// A finished reply's footer: how it ended when it did not finish, the model that answered, the
// tokens it read and wrote, a local model's speed, and the cost when the relay reported one.
// Numbers are isolated so they read the same way in a right-to-left page.
import { useTranslation } from 'react-i18next';
import type { ConversationMessage } from '../domain';

export function ReplyFacts({ message }: { message: ConversationMessage }) {
  const { t, i18n } = useTranslation();
  const number = (value: number, digits = 0) => value.toLocaleString(i18n.language, { maximumFractionDigits: digits });
  const parts: { key: string; text: string }[] = [];
  if (message.model) parts.push({ key: 'model', text: message.model });
  if (message.inputTokens !== undefined || message.outputTokens !== undefined) {
    parts.push({
      key: 'tokens',
      text: t('reply.tokens', { input: number(message.inputTokens ?? 0), output: number(message.outputTokens ?? 0) }),
    });
  }
  if (message.tokensPerSecond !== undefined) parts.push({ key: 'speed', text: t('reply.speed', { speed: number(message.tokensPerSecond, 1) }) });
  if (message.cost !== undefined) parts.push({ key: 'cost', text: t('reply.cost', { cost: number(message.cost, 4) }) });
  if (parts.length === 0 && message.ending === undefined) return null;

  return (
    <p data-testid="reply-facts" className="reply-facts">
      {message.ending !== undefined && (
        <span className={`rounded px-1.5 font-bold ${message.ending === 'failed' ? 'bg-destructive/20 text-red-300' : 'bg-amber-400/15 text-amber-300'}`}>
          {t(message.ending === 'failed' ? 'reply.failed' : 'reply.stopped')}
        </span>
      )}
      {parts.map((part, index) => (
        <span key={part.key} className="inline-flex items-center gap-2">
          {index > 0 && <span aria-hidden="true">·</span>}
          <bdi>{part.text}</bdi>
        </span>
      ))}
    </p>
  );
}
