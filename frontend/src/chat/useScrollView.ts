// Where a scrolling list stands: its scroll position and height, read at most once a frame, for
// lists that draw only what is in and near view.
import { useLayoutEffect, useState } from 'react';

/** The scroll position and height of the list, refreshed at most once a frame. */
export function useScrollView(scroller: React.RefObject<HTMLDivElement>, active: boolean) {
  const [view, setView] = useState({ top: 0, height: typeof window === 'undefined' ? 800 : window.innerHeight });
  useLayoutEffect(() => {
    const element = scroller.current;
    if (!active || !element) return;
    let frame = 0;
    const read = () => {
      frame = 0;
      const height = element.clientHeight || window.innerHeight;
      setView((current) => (current.top === element.scrollTop && current.height === height ? current : { top: element.scrollTop, height }));
    };
    const schedule = () => {
      if (frame === 0) frame = requestAnimationFrame(read);
    };
    read();
    element.addEventListener('scroll', schedule, { passive: true });
    window.addEventListener('resize', schedule);
    return () => {
      cancelAnimationFrame(frame);
      element.removeEventListener('scroll', schedule);
      window.removeEventListener('resize', schedule);
    };
  }, [scroller, active]);
  return view;
}
