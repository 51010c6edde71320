// The markdown renderer is a file of its own, fetched after the first paint so that start-up does
// not wait for it. It is asked for as soon as the person shows a reply is coming (they open the
// history, or start writing a prompt), so what they open or send is drawn formatted at once rather
// than after the file has been fetched and compiled.
export const loadAssistantContent = () => import('./AssistantContent');

let asked = false;

/** Starts fetching the renderer, once; the view that draws a reply waits for the same load. */
export function preloadRenderer(): void {
  if (asked) return;
  asked = true;
  loadAssistantContent().catch(() => {
    // Not fatal here: the reply that needs the renderer asks again and shows its own failure.
    asked = false;
  });
}
