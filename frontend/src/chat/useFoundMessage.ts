// Bringing a message the history's search led to into view, and marking it for a moment. A long
// conversation draws only what is near the view, so the list first jumps to where the message is
// estimated to be; once it is drawn it is centred, again for a few frames while the heights of
// the messages around it are measured.
import { useLayoutEffect, useState } from 'react';
import type { FoundMessage } from '../domain';

/** How long the found message stays marked. */
export const FOUND_MARK_MS = 2000;
const SETTLING_FRAMES = 8;

/**
 * `estimatedTop` gives the message's estimated offset in the list, or null when every message is
 * drawn. Answers the index of the message marked now, or null.
 */
export function useFoundMessage(
  scroller: React.RefObject<HTMLElement>,
  found: FoundMessage | null,
  estimatedTop: (index: number) => number | null,
): number | null {
  const [marked, setMarked] = useState<number | null>(null);

  useLayoutEffect(() => {
    const element = scroller.current;
    if (found === null || !element) return;
    const top = estimatedTop(found.index);
    if (top !== null) {
      element.scrollTop = top;
      // The list reads its position on scroll events; not every engine fires one for this.
      element.dispatchEvent(new Event('scroll'));
    }
    setMarked(found.index);
    let frames = 0;
    let frame = 0;
    const centre = () => {
      element.querySelector(`[data-index="${found.index}"]`)?.scrollIntoView?.({ block: 'center' });
      frames += 1;
      if (frames < SETTLING_FRAMES) frame = requestAnimationFrame(centre);
    };
    centre();
    const unmark = setTimeout(() => setMarked(null), FOUND_MARK_MS);
    return () => {
      cancelAnimationFrame(frame);
      clearTimeout(unmark);
    };
    // A new request has a new serial; the same one drawn again is not a new request.
  }, [found?.serial]);

  return marked;
}
