// The open conversation, top to bottom, in a column that scrolls. Short conversations are drawn
// whole; long ones only around what is on screen, with spacers keeping the scroll range. It never
// scrolls by itself as a reply arrives; "↓ New messages" offers the way down (useFollowConversation).
// A note such as "Request stopped" is brought into view when the reader was at the end. The end of
// the list leaves room for the offer, so at the end it never covers the last line.
// A message the history's search led to is brought into view and marked (useFoundMessage).
import { useCallback, useEffect, useLayoutEffect, useMemo, useReducer, useRef } from 'react';
import { useTranslation } from 'react-i18next';
import type { CompanionInfo } from '../commands';
import type { ConversationMessage, FailureAction, Feedback, FoundMessage } from '../domain';
import { EmptyChat } from './EmptyChat';
import { MessageItem } from './MessageItem';
import { useFollowConversation } from './useFollowConversation';
import { useFoundMessage } from './useFoundMessage';
import { useScrollView } from './useScrollView';
import { estimateHeight, startOf, visibleRange, WINDOW_FROM } from './windowing';

const GAP = 16;
/** The column's padding above the first message. */
const PADDING_TOP = 20;

interface Props {
  messages: ConversationMessage[];
  companion: CompanionInfo | null;
  loading: boolean;
  onFeedback: (feedback: Feedback, index: number) => void;
  /** A failure's way forward was chosen. */
  onAction?: (action: FailureAction) => void;
  /** A message to bring into view and mark for a moment. */
  found?: FoundMessage | null;
}

export function MessageList({ messages, companion, loading, onFeedback, onAction, found = null }: Props) {
  const { t } = useTranslation();
  const scroller = useRef<HTMLDivElement>(null);
  const windowed = messages.length > WINDOW_FROM;
  const view = useScrollView(scroller, windowed);
  const heights = useMeasuredHeights(windowed);

  const sizes = useCallback(
    () => messages.map((message) => heights.known.get(message) ?? estimateHeight(message.content)),
    [messages, heights.known],
  );
  const range = useMemo(() => {
    if (!windowed) return { first: 0, end: messages.length, before: 0, after: 0 };
    return visibleRange(sizes(), GAP, view.top, view.height);
    // heights.version changes whenever a measurement lands.
  }, [windowed, messages.length, sizes, heights.version, view.top, view.height]);
  const marked = useFoundMessage(scroller, found, (index) => (windowed ? PADDING_TOP + startOf(sizes(), GAP, index) : null));

  const last = messages[messages.length - 1];
  const thinking = loading && (!last || last.role !== 'assistant');
  const follow = useFollowConversation(scroller, messages);

  return (
    <div className="relative flex min-h-0 flex-1 flex-col">
      <div ref={scroller} data-testid="message-list" className="min-h-0 flex-1 overflow-y-auto">
        {messages.length === 0 ? (
          <EmptyChat companion={companion} />
        ) : (
          <div className="mx-auto flex w-full max-w-4xl flex-col px-4 py-5" style={{ gap: GAP }}>
            {range.before > 0 && <div aria-hidden="true" style={{ height: range.before - GAP }} />}
            {messages.slice(range.first, range.end).map((message, offset) => {
              const index = range.first + offset;
              return (
                <Measured key={index} message={message} observe={windowed ? heights.observe : undefined} marked={index === marked}>
                  <MessageItem message={message} index={index} onFeedback={onFeedback} onAction={onAction} />
                </Measured>
              );
            })}
            {range.after > 0 && <div aria-hidden="true" style={{ height: range.after - GAP }} />}
          </div>
        )}
        {thinking && (
          <p className="mx-auto w-full max-w-4xl animate-pulse px-5 pb-4 text-sm italic text-muted-foreground">{t('main.thinking')}</p>
        )}
        {/* The height of "↓ New messages" and its distance from the bottom, less the column's own padding. */}
        {messages.length > 0 && <div aria-hidden="true" data-testid="list-end-room" className="h-9" />}
      </div>
      {follow.newBelow && (
        <button type="button" data-testid="new-messages" onClick={follow.toEnd} className="new-messages-button">
          <bdi>{t('main.newMessages', { defaultValue: '↓ New messages' })}</bdi>
        </button>
      )}
    </div>
  );
}

/**
 * Heights of drawn messages, by message object: a message that changes is a new object and is
 * measured again, and forgotten messages take their entries with them.
 */
function useMeasuredHeights(active: boolean) {
  const known = useRef(new WeakMap<ConversationMessage, number>()).current;
  const [version, bump] = useReducer((count: number) => count + 1, 0);
  const observer = useRef<ResizeObserver | null>(null);
  const owners = useRef(new WeakMap<Element, ConversationMessage>()).current;
  const frame = useRef(0);

  const measured = useCallback(
    (entries: ResizeObserverEntry[]) => {
      let changed = false;
      for (const entry of entries) {
        const message = owners.get(entry.target);
        const height = (entry.target as HTMLElement).offsetHeight;
        if (message && height > 0 && known.get(message) !== height) {
          known.set(message, height);
          changed = true;
        }
      }
      if (changed && frame.current === 0) {
        frame.current = requestAnimationFrame(() => {
          frame.current = 0;
          bump();
        });
      }
    },
    [known, owners],
  );

  useEffect(() => {
    if (active) return;
    observer.current?.disconnect();
    observer.current = null;
  }, [active]);
  useEffect(
    () => () => {
      observer.current?.disconnect();
      cancelAnimationFrame(frame.current);
    },
    [],
  );

  /** Starts measuring `element` as `message`; answers how to stop. */
  const observe = useCallback(
    (element: HTMLElement, message: ConversationMessage) => {
      owners.set(element, message);
      if (!observer.current && typeof ResizeObserver !== 'undefined') observer.current = new ResizeObserver(measured);
      const current = observer.current;
      current?.observe(element);
      return () => current?.unobserve(element);
    },
    [owners, measured],
  );
  return { known, version, observe };
}

type Observe = (element: HTMLElement, message: ConversationMessage) => () => void;

interface MeasuredProps {
  message: ConversationMessage;
  observe?: Observe;
  marked: boolean;
  children: React.ReactNode;
}

function Measured({ message, observe, marked, children }: MeasuredProps) {
  const element = useRef<HTMLDivElement>(null);
  useLayoutEffect(() => {
    if (!observe || !element.current) return;
    return observe(element.current, message);
  }, [observe, message]);
  return (
    <div ref={element} className={marked ? 'message-slot message-found' : 'message-slot'}>
      {children}
    </div>
  );
}
