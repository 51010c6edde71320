// The markdown renderer is a file of its own, fetched after the first paint so that start-up does
// not wait for it. It is asked for as soon as the person shows a reply is coming (they open the
// history, or start writing a prompt), so what they open or send is drawn formatted at once rather
// than after the file has been fetched and compiled. Once it is here, when the page is idle, it
// formats a small sample: the engine runs code slowly the first time, and the first conversation
// opened would otherwise pay for that.
import type { ComponentType } from 'react';

type RendererModule = typeof import('./AssistantContent');
type AssistantContentType = RendererModule['default'];

let asked = false;
let loaded: AssistantContentType | null = null;

export const loadAssistantContent = () =>
  import('./AssistantContent').then((renderer) => {
    loaded = renderer.default;
    return renderer;
  });

/** Runs `work` once the page has nothing else to do (soon, where the engine cannot say). */
function whenIdle(work: () => void): void {
  // A page torn down meanwhile (a test's) has nothing to warm.
  if (typeof window === 'undefined') return;
  if (typeof window.requestIdleCallback === 'function') window.requestIdleCallback(() => work(), { timeout: 1000 });
  else setTimeout(work, 50);
}

/** Starts fetching the renderer, once; the view that draws a reply waits for the same load. */
export function preloadRenderer(): void {
  if (asked) return;
  asked = true;
  loadAssistantContent().then(
    (renderer) => whenIdle(renderer.warmUp),
    () => {
      // Not fatal here: the reply that needs the renderer asks again and shows its own failure.
      asked = false;
    },
  );
}

/**
 * The renderer itself once it has arrived, so a reply drawn after that is drawn formatted in the
 * same pass instead of suspending for a promise that has already settled.
 */
export function loadedAssistantContent(): ComponentType<Parameters<AssistantContentType>[0]> | null {
  return loaded;
}
