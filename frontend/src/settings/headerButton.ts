// The header bar's button of a given name, found in the page: where the settings panel sends the
// focus back when it closes.

/** The button in the page's header (its banner) whose accessible label is `label`; null if none is drawn. */
export function headerButtonNamed(label: string, root: ParentNode = document): HTMLElement | null {
  const buttons = Array.from(root.querySelectorAll<HTMLElement>('header button'));
  return buttons.find((button) => button.getAttribute('aria-label') === label) ?? null;
}
