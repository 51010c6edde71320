// How much the header bar has to give up to stay one row with nothing cut. The width it needs
// depends on the language, the font size, the badges present and the fonts loaded, so it is
// measured, not guessed from the window's width alone: starting with everything shown, the bar
// takes one step at a time (buttons keep only their icon, badges drop their words, the title
// gives way to the mark) until nothing in it overflows. The steps run in layout effects, before
// the browser paints, so no crowded state is ever seen.
import { useLayoutEffect, useRef, useState, type RefObject } from 'react';
import { flushSync } from 'react-dom';

/** The steps in the order they are taken; each class stays on the bar with those after it. */
export const FIT_STEPS = ['header-fit-icons', 'header-fit-compact', 'header-fit-mark'] as const;

export type FitStep = (typeof FIT_STEPS)[number];

/** Whether `element` draws more than its box holds, across or inside one of its children. */
function crowded(element: HTMLElement): boolean {
  if (element.scrollWidth > element.clientWidth) return true;
  for (const child of Array.from(element.children)) {
    if (!(child instanceof HTMLElement) || child.clientWidth === 0) continue;
    if (child.scrollWidth > child.clientWidth) return true;
  }
  // A title whose end is cut is crowded even though its box still fits.
  return Array.from(element.querySelectorAll<HTMLElement>('[data-fit-whole]')).some(
    (whole) => whole.clientWidth > 0 && whole.scrollWidth > whole.clientWidth,
  );
}

const rootFontSize = () => getComputedStyle(document.documentElement).fontSize;

interface Fit {
  /** What the bar shows; a change starts the fitting again from the first step. */
  content: string;
  /** Bumped to start again when the width, the font size or the fonts change. */
  round: number;
  /** How many steps are taken. */
  taken: number;
}

/**
 * The steps the bar behind `ref` takes to fit, given `content` (a text that changes whenever what
 * the bar shows changes width: language, badges and their texts).
 */
export function useHeaderFit(content: string): { ref: RefObject<HTMLElement>; steps: readonly FitStep[] } {
  const ref = useRef<HTMLElement>(null);
  const [fit, setFit] = useState<Fit>({ content, round: 0, taken: 0 });
  let current = fit;
  if (fit.content !== content) {
    current = { content, round: fit.round, taken: 0 };
    setFit(current);
  }

  // After every change of what the bar shows or of a step: one more step while the bar is still
  // crowded. Not after other renders: measuring forces a layout, and the bar renders with each
  // piece of a streaming reply.
  useLayoutEffect(() => {
    const bar = ref.current;
    if (!bar || current.taken >= FIT_STEPS.length || !crowded(bar)) return;
    setFit((now) => ({ ...now, taken: Math.min(FIT_STEPS.length, now.taken + 1) }));
  }, [current.content, current.round, current.taken]);

  // A new width, font size or loaded font starts again from the first step, on the next frame:
  // changing the bar from inside the size observer would make it report itself again.
  useLayoutEffect(() => {
    const bar = ref.current;
    if (!bar || typeof ResizeObserver === 'undefined') return;
    let width = bar.clientWidth;
    let font = rootFontSize();
    let frame = 0;
    const again = () => {
      cancelAnimationFrame(frame);
      frame = requestAnimationFrame(() => flushSync(() => setFit((now) => ({ ...now, round: now.round + 1, taken: 0 }))));
    };
    const observer = new ResizeObserver(() => {
      const nowWidth = bar.clientWidth;
      const nowFont = rootFontSize();
      if (nowWidth === width && nowFont === font) return;
      width = nowWidth;
      font = nowFont;
      again();
    });
    observer.observe(bar);
    const fonts = document.fonts;
    fonts?.addEventListener?.('loadingdone', again);
    return () => {
      observer.disconnect();
      fonts?.removeEventListener?.('loadingdone', again);
      cancelAnimationFrame(frame);
    };
  }, []);

  return { ref, steps: FIT_STEPS.slice(0, current.taken) };
}
