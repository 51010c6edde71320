// Where a scrolling list stands: its scroll position and height, read at most once a frame, for
// lists that draw only what is in and near view.
import { useCallback, useLayoutEffect, useRef, useState } from 'react';

/**
 * The scroll position and height of the list, refreshed at most once a frame; `latestTop` is the
 * position at the last scroll event, before any change the list is about to make, and `refresh`
 * reads the position now (after the list set it itself).
 */
export function useScrollView(scroller: React.RefObject<HTMLDivElement>, active: boolean) {
  const [view, setView] = useState({ top: 0, height: typeof window === 'undefined' ? 800 : window.innerHeight });
  const latestTop = useRef(0);
  const refresh = useCallback(() => {
    const element = scroller.current;
    if (!element) return;
    latestTop.current = element.scrollTop;
    const height = element.clientHeight || window.innerHeight;
    setView((current) => (current.top === element.scrollTop && current.height === height ? current : { top: element.scrollTop, height }));
  }, [scroller]);
  useLayoutEffect(() => {
    const element = scroller.current;
    if (!active || !element) return;
    let frame = 0;
    const read = () => {
      frame = 0;
      refresh();
    };
    const schedule = () => {
      if (frame === 0) frame = requestAnimationFrame(read);
    };
    const onScroll = () => {
      latestTop.current = element.scrollTop;
      schedule();
    };
    read();
    element.addEventListener('scroll', onScroll, { passive: true });
    window.addEventListener('resize', schedule);
    return () => {
      cancelAnimationFrame(frame);
      element.removeEventListener('scroll', onScroll);
      window.removeEventListener('resize', schedule);
    };
  }, [scroller, active, refresh]);
  return { ...view, latestTop, refresh };
}
