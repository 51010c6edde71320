// One message of the open conversation: who wrote it, then its bubble.
import { lazy, memo, Suspense } from 'react';
import { useTranslation } from 'react-i18next';
import { ReasoningBlock } from '../render/ReasoningBlock';
import { splitReasoning } from '../render/reasoning';
import type { ConversationMessage, FailureAction, Feedback } from '../domain';
import { ReplyFacts } from './ReplyFacts';
import { hasMarkdownMarks } from './systemMarks';
import { FailureDetails } from '../failures/FailureDetails';
import { failureDetails } from '../failures/failureMessage';
import { CodeIsolated } from '../directions/CodeIsolated';
import { UserText } from './UserText';
import { loadAssistantContent, loadedAssistantContent } from '../render/rendererChunk';
import { EditableUserMessage } from './EditableUserMessage';
import { TurnBar } from './TurnBar';
import type { TurnControls } from './useTurns';

// The markdown renderer arrives after the first paint, with the first reply that needs it or
// earlier (see rendererChunk).
const LazyAssistantContent = lazy(loadAssistantContent);
const SystemContent = lazy(() => import('../render/SystemContent'));

const LABEL_KEY = { user: 'message.you', assistant: 'message.ai', system: 'message.system' } as const;

function StreamingCursor() {
  return (
    <span aria-hidden="true" data-testid="streaming-cursor" className="ms-0.5 inline-block animate-pulse text-secondary">
      ▊
    </span>
  );
}

interface Props {
  message: ConversationMessage;
  index: number;
  onFeedback: (feedback: Feedback, index: number) => void;
  onAction?: (action: FailureAction) => void;
  /** Edit, regenerate and the versions' switch; absent where a list shows no such controls. */
  turns?: TurnControls;
  /** A reply is streaming. */
  busy?: boolean;
  /** This is the reply that may be regenerated. */
  canRegenerate?: boolean;
}

const ACTION_KEY: Record<FailureAction, string> = {
  openLocalModels: 'failures.openLocalModels',
  openClaudeKey: 'failures.openClaudeKey',
};

export const MessageItem = memo(function MessageItem({ message, index, onFeedback, onAction, turns, busy = false, canRegenerate = false }: Props) {
  const { t } = useTranslation();
  const streaming = message.streaming === true;
  const isUser = message.role === 'user';
  const details = failureDetails(message);

  return (
    <article data-role={message.role} data-index={index} className={`flex flex-col ${isUser ? 'items-end' : 'items-start'}`}>
      <p className="mb-1 px-1 text-[11px] font-bold uppercase tracking-wide text-secondary">{t(LABEL_KEY[message.role])}</p>
      {message.role === 'assistant' ? (
        <AssistantMessage message={message} streaming={streaming} index={index} onFeedback={onFeedback} />
      ) : message.role === 'system' && hasMarkdownMarks(message.content) ? (
        <div className="max-w-[85%] break-words rounded-xl border border-violet-400/20 bg-violet-950/60 px-4 py-2 text-sm text-violet-200">
          <Suspense fallback={<span className="whitespace-pre-wrap">{message.content}</span>}>
            <SystemContent text={message.content} />
          </Suspense>
        </div>
      ) : isUser && turns?.editing === index ? (
        <EditableUserMessage
          text={message.content}
          busy={busy}
          onSubmit={(text) => turns.submitEdit(index, text)}
          onCancel={turns.cancelEdit}
        />
      ) : isUser ? (
        <div className="min-w-0 max-w-[85%] rounded-2xl rounded-se-md bg-primary/80 px-4 py-2.5 text-primary-foreground shadow-sm">
          <UserText content={message.content} />
        </div>
      ) : (
        <div
          dir="auto"
          className="max-w-[85%] whitespace-pre-wrap break-words rounded-xl border border-violet-400/20 bg-violet-950/60 px-4 py-2 text-sm text-violet-200"
        >
          <CodeIsolated text={message.content} />
          {details !== null && <FailureDetails details={details} />}
          {message.action !== undefined && onAction && (
            <button
              type="button"
              onClick={() => onAction(message.action!)}
              className="mt-2 block rounded-md bg-violet-400/20 px-2.5 py-1 text-xs font-bold text-violet-100 transition hover:bg-violet-400/30 focus-visible:outline-none focus-visible:ring-2 focus-visible:ring-ring"
            >
              {t(ACTION_KEY[message.action])}
            </button>
          )}
        </div>
      )}
      {turns && turns.editing !== index && (
        <TurnBar message={message} position={index} turns={turns} busy={busy} canRegenerate={canRegenerate} />
      )}
    </article>
  );
});

/** The renderer as soon as it is here; until then the lazy one, which shows the plain text meanwhile. */
function AssistantContent(props: { body: string; streaming: boolean }) {
  const Loaded = loadedAssistantContent();
  return Loaded ? <Loaded {...props} /> : <LazyAssistantContent {...props} />;
}

function AssistantMessage({ message, streaming, index, onFeedback }: Props & { streaming: boolean }) {
  const { t } = useTranslation();
  const { reasoning, body } = splitReasoning(message.content);
  return (
    <div className="w-full max-w-[92%]">
      {reasoning !== null && <ReasoningBlock reasoning={reasoning} />}
      <div className="assistant-bubble rounded-2xl rounded-ss-md border border-border/60 bg-card px-4 py-3 leading-relaxed text-foreground shadow-sm">
        <div dir="auto" className="prose prose-sm prose-invert max-w-none">
          <Suspense fallback={<p className="whitespace-pre-wrap">{body}</p>}>
            <AssistantContent body={body} streaming={streaming} />
          </Suspense>
        </div>
        {streaming && <StreamingCursor />}
      </div>
      {!streaming && <ReplyFacts message={message} />}
      {!streaming && (
        <div className="mt-1 flex gap-1 px-1">
          <button type="button" data-feedback="up" title={t('feedback.helpful', 'Helpful')} className="feedback-button" onClick={() => onFeedback('up', index)}>
            👍
          </button>
          <button type="button" data-feedback="down" title={t('feedback.notHelpful', 'Not helpful')} className="feedback-button" onClick={() => onFeedback('down', index)}>
            👎
          </button>
        </div>
      )}
    </div>
  );
}
