// Following the conversation without taking the scroll away from the reader: the list never
// scrolls by itself when a reply arrives, but a message the user sends is brought into view (their
// own action), and while content arrives below the visible part the list offers a way down. A note
// at the end (a stopped request, a failure) is brought into view when the reader was following:
// the list was at its end, or put there by a sent prompt, and they have not scrolled away since.
import { useCallback, useEffect, useLayoutEffect, useRef, useState } from 'react';
import type { ConversationMessage } from '../domain';

/** Closer to the end than this counts as at the end (rounding, a last line half shown). */
export const AT_END_SLACK = 24;

export function distanceToEnd(element: HTMLElement): number {
  return element.scrollHeight - element.scrollTop - element.clientHeight;
}

/** What changed between two renders of the list, as far as following it goes. */
export type ListChange = 'none' | 'sent' | 'noted' | 'arrived' | 'replaced';

export function listChange(before: readonly ConversationMessage[], after: readonly ConversationMessage[]): ListChange {
  if (before === after) return 'none';
  const sameStart = before.length === 0 ? after.length <= 1 : after[0] === before[0];
  // Another conversation (New Chat, a reopened thread, Home) starts afresh.
  if (after.length === 0 || !sameStart || after.length < before.length) return 'replaced';
  if (after.length > before.length && after[after.length - 1].role === 'user') return 'sent';
  if (after.length > before.length && after[after.length - 1].role === 'system') return 'noted';
  return 'arrived';
}

/**
 * `scroller` is the list's scrolling element. Answers whether new content waits below and the
 * action that scrolls to it.
 */
export function useFollowConversation(
  scroller: React.RefObject<HTMLElement>,
  messages: readonly ConversationMessage[],
) {
  const [newBelow, setNewBelow] = useState(false);
  const seen = useRef(messages);
  const check = useRef<number | null>(null);
  // Whether the reader is with the end of the list; read when a note arrives.
  const following = useRef(true);

  const dropCheck = useCallback(() => {
    if (check.current !== null) cancelAnimationFrame(check.current);
    check.current = null;
  }, []);

  const toEnd = useCallback(() => {
    const element = scroller.current;
    if (element) element.scrollTop = element.scrollHeight;
    following.current = true;
    dropCheck();
    setNewBelow(false);
  }, [scroller, dropCheck]);

  /** After the next rendering update, runs `then` (the layout of what just changed is known by then). */
  const afterUpdate = useCallback(
    (then: () => void) => {
      dropCheck();
      check.current = requestAnimationFrame(() => {
        check.current = requestAnimationFrame(() => {
          check.current = null;
          then();
        });
      });
    },
    [dropCheck],
  );

  useLayoutEffect(() => {
    const element = scroller.current;
    const change = listChange(seen.current, messages);
    seen.current = messages;
    if (!element) return;
    if (change === 'sent') toEnd();
    else if (change === 'replaced') {
      dropCheck();
      setNewBelow(false);
      following.current = distanceToEnd(element) <= AT_END_SLACK;
    } else if (change === 'noted' && following.current) {
      toEnd();
      // Once drawn, the note (or a long list's end, drawn only now) may be taller than counted.
      afterUpdate(() => {
        if (following.current) element.scrollTop = element.scrollHeight;
      });
    } else if (change !== 'none') {
      // Measured after the next rendering update, not now: a reply that has just finished holds
      // its text in groups the browser lays out only once they are on screen, and until then each
      // counts at an estimated height that would read as content below.
      afterUpdate(() => {
        if (distanceToEnd(element) > AT_END_SLACK) setNewBelow(true);
      });
    }
  }, [scroller, messages, toEnd, dropCheck, afterUpdate]);

  useEffect(() => dropCheck, [dropCheck]);

  // The reader follows while at the end; scrolling away from it lets the list stand.
  useEffect(() => {
    const element = scroller.current;
    if (!element) return;
    const onScroll = () => {
      following.current = distanceToEnd(element) <= AT_END_SLACK;
    };
    element.addEventListener('scroll', onScroll, { passive: true });
    return () => element.removeEventListener('scroll', onScroll);
  }, [scroller]);

  // Reaching the end by any means takes the offer back.
  useEffect(() => {
    const element = scroller.current;
    if (!element || !newBelow) return;
    const onScroll = () => {
      if (distanceToEnd(element) <= AT_END_SLACK) setNewBelow(false);
    };
    element.addEventListener('scroll', onScroll, { passive: true });
    return () => element.removeEventListener('scroll', onScroll);
  }, [scroller, newBelow]);

  return { newBelow, toEnd };
}
