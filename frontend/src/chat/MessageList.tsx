// The open conversation, top to bottom, in a column that scrolls. Short conversations are drawn
// whole; long ones only around what is on screen, with spacers keeping the scroll range. It never
// scrolls by itself as a reply arrives; "↓ New messages" offers the way down (useFollowConversation).
// A note such as "Request stopped" is brought into view when the reader was at the end. The end of
// the list leaves room for the offer, so at the end it never covers the last line.
// A message the history's search led to is brought into view and marked (useFoundMessage).
// A long conversation may be loaded only from some position on: the messages before it count as
// rows of an estimated height, so the scroll range is the whole conversation's; such a
// conversation opens at its end, the list asks for earlier messages as it nears its loaded start,
// and when they arrive the message that was first keeps its place on screen. Rows are numbered by
// their position in the conversation.
import { useCallback, useEffect, useLayoutEffect, useMemo, useReducer, useRef } from 'react';
import { useTranslation } from 'react-i18next';
import type { CompanionInfo } from '../commands';
import type { ConversationMessage, FailureAction, Feedback, FoundMessage } from '../domain';
import { EmptyChat } from './EmptyChat';
import { MessageItem } from './MessageItem';
import type { TurnControls } from './useTurns';
import { regeneratableReply } from './versions';
import { AT_END_SLACK, distanceToEnd, useFollowConversation } from './useFollowConversation';
import { useFoundMessage } from './useFoundMessage';
import { useScrollView } from './useScrollView';
import { estimateHeight, rangeAt, rowOffsets, WINDOW_FROM } from './windowing';

const GAP = 16;
/** The column's padding above the first message. */
const PADDING_TOP = 20;
/** The height a message not loaded yet is counted at. */
export const UNLOADED_HEIGHT = 160;
/** Closer to the loaded start than this many viewports, the list asks for earlier messages. */
const NEAR_START_VIEWPORTS = 3;

interface Props {
  messages: ConversationMessage[];
  companion: CompanionInfo | null;
  loading: boolean;
  onFeedback: (feedback: Feedback, index: number) => void;
  /** A failure's way forward was chosen. */
  onAction?: (action: FailureAction) => void;
  /** A message to bring into view and mark for a moment; its index is its position in the conversation. */
  found?: FoundMessage | null;
  /** How many of the conversation's messages come before `messages[0]`, not loaded yet. */
  earlierCount?: number;
  /**
   * The list nears the first loaded message: earlier ones are wanted, down to position `to` when
   * the view has gone past them.
   */
  onNearStart?: (to?: number) => void;
  /** Edit, regenerate and the versions' switch of the open conversation's turns. */
  turns?: TurnControls;
}

export function MessageList({ messages, companion, loading, onFeedback, onAction, found = null, earlierCount = 0, onNearStart, turns }: Props) {
  const { t } = useTranslation();
  const scroller = useRef<HTMLDivElement>(null);
  const rows = earlierCount + messages.length;
  const windowed = rows > WINDOW_FROM;
  const view = useScrollView(scroller, windowed);
  const heights = useMeasuredHeights(windowed);

  const offsets = useMemo(
    () => rowOffsets(rows, (row) => (row < earlierCount ? UNLOADED_HEIGHT : heights.heightOf(messages[row - earlierCount])), GAP),
    // heights.version changes whenever a measurement lands.
    [rows, earlierCount, messages, heights, heights.version],
  );
  const range = useMemo(() => {
    if (!windowed) return { first: 0, end: rows, before: 0, after: 0 };
    return rangeAt(offsets, GAP, view.top, view.height);
  }, [windowed, rows, offsets, view.top, view.height]);
  // Rows not loaded are drawn as part of the space above.
  const first = Math.max(range.first, earlierCount);
  const end = Math.max(range.end, first);
  const before = windowed ? offsets[first] : 0;
  const after = windowed ? offsets[rows] - offsets[end] : 0;

  useEarlierRows({ scroller, view, messages, earlierCount, offsets, windowed, found, onNearStart, measured: heights.version });
  const marked = useFoundMessage(scroller, found, (index) => (windowed ? PADDING_TOP + offsets[Math.min(index, rows)] : null));

  const last = messages[messages.length - 1];
  const thinking = loading && (!last || last.role !== 'assistant');
  const follow = useFollowConversation(scroller, messages);
  const regenerateAt = useMemo(() => {
    const at = turns ? regeneratableReply(messages) : -1;
    return at === -1 ? -1 : earlierCount + at;
  }, [turns, earlierCount, messages]);

  return (
    <div className="relative flex min-h-0 flex-1 flex-col">
      <div ref={scroller} data-testid="message-list" className="min-h-0 flex-1 overflow-y-auto">
        {messages.length === 0 ? (
          <EmptyChat companion={companion} />
        ) : (
          <div className="mx-auto flex w-full max-w-4xl flex-col px-4 py-5" style={{ gap: GAP }}>
            {before > 0 && <div aria-hidden="true" data-testid="earlier-room" style={{ height: before - GAP }} />}
            {messages.slice(first - earlierCount, end - earlierCount).map((message, offset) => {
              const index = first + offset;
              return (
                <Measured key={index} message={message} observe={windowed ? heights.observe : undefined} marked={index === marked}>
                  <MessageItem
                    message={message}
                    index={index}
                    onFeedback={onFeedback}
                    onAction={onAction}
                    turns={turns}
                    busy={loading}
                    canRegenerate={index === regenerateAt && message.streaming !== true}
                  />
                </Measured>
              );
            })}
            {after > 0 && <div aria-hidden="true" style={{ height: after - GAP }} />}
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

interface EarlierRows {
  scroller: React.RefObject<HTMLDivElement>;
  view: ReturnType<typeof useScrollView>;
  messages: readonly ConversationMessage[];
  earlierCount: number;
  offsets: Float64Array;
  windowed: boolean;
  found: FoundMessage | null;
  onNearStart?: (to?: number) => void;
  /** Changes whenever a measurement lands. */
  measured: number;
}

/**
 * The list's side of a conversation loaded from some position on: it opens at its end, and stays
 * there while the last messages are measured (their formatted heights differ from the estimates)
 * until the reader scrolls or the conversation changes; when earlier messages are put before the
 * loaded ones, the message that was first stays where it was on screen; and nearing the loaded
 * start asks for more.
 */
function useEarlierRows({ scroller, view, messages, earlierCount, offsets, windowed, found, onNearStart, measured }: EarlierRows) {
  const seen = useRef({ first: messages[0], earlierCount });
  const { latestTop, refresh } = view;
  const pinnedToEnd = useRef(false);
  // Where the list put itself at the end last: a reader who scrolls up from there lets it go.
  const pinnedAt = useRef(0);
  const pinToEnd = (element: HTMLElement) => {
    element.scrollTop = element.scrollHeight;
    pinnedAt.current = element.scrollTop;
    pinnedToEnd.current = true;
    refresh();
  };

  useEffect(() => {
    const element = scroller.current;
    if (!element) return;
    // Content growing below does not move the position; only scrolling up does.
    const onScroll = () => {
      if (element.scrollTop < pinnedAt.current - AT_END_SLACK) pinnedToEnd.current = false;
    };
    element.addEventListener('scroll', onScroll, { passive: true });
    return () => element.removeEventListener('scroll', onScroll);
  }, [scroller]);

  useLayoutEffect(() => {
    const element = scroller.current;
    if (!pinnedToEnd.current || !element || distanceToEnd(element) <= 1) return;
    pinToEnd(element);
  }, [measured]);

  useLayoutEffect(() => {
    const element = scroller.current;
    const previous = seen.current;
    seen.current = { first: messages[0], earlierCount };
    // Only the opening itself is followed to the end; any change after it lets the list stand.
    pinnedToEnd.current = false;
    if (!element || !windowed || messages[0] === previous.first) return;
    const added = previous.earlierCount - earlierCount;
    if (added > 0 && messages[added] === previous.first) {
      // Rows not loaded are all of one height, so where the first loaded message stood is known
      // without the layout before the change.
      const stood = previous.earlierCount * (UNLOADED_HEIGHT + GAP);
      element.scrollTop = latestTop.current + offsets[previous.earlierCount] - stood;
      refresh();
    } else if (earlierCount > 0 && found === null) {
      // Another conversation, opened at its end.
      pinToEnd(element);
    }
    // Only a new list or a new start moves the view; measurements do not.
  }, [messages, earlierCount]);

  useEffect(() => {
    const element = scroller.current;
    if (!onNearStart || earlierCount === 0 || !windowed || !element) return;
    const height = element.clientHeight || window.innerHeight;
    const shown = rangeAt(offsets, GAP, element.scrollTop, height);
    if (shown.first < earlierCount) onNearStart(shown.first);
    else if (element.scrollTop < offsets[earlierCount] + NEAR_START_VIEWPORTS * height) onNearStart();
  }, [scroller, onNearStart, earlierCount, windowed, offsets, view.top, view.height]);
}

/**
 * Heights of drawn messages, by message object: a message that changes is a new object and is
 * measured again, and forgotten messages take their entries with them.
 */
function useMeasuredHeights(active: boolean) {
  const known = useRef(new WeakMap<ConversationMessage, number>()).current;
  // Estimates are kept too: summing the rows of a long conversation reads each message once a change.
  const estimates = useRef(new WeakMap<ConversationMessage, number>()).current;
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
  /** A message's measured height, or its estimate until it has been drawn. */
  const heightOf = useCallback(
    (message: ConversationMessage) => {
      const measured = known.get(message);
      if (measured !== undefined) return measured;
      let estimate = estimates.get(message);
      if (estimate === undefined) {
        estimate = estimateHeight(message.content);
        estimates.set(message, estimate);
      }
      return estimate;
    },
    [known, estimates],
  );
  return useMemo(() => ({ known, version, observe, heightOf }), [known, version, observe, heightOf]);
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
