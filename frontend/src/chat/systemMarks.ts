// System messages are plain text, except those written with markdown marks on purpose (the Jira
// ticket's bold labels and link): those are drawn as sanitised markdown so the marks do not show.

const BOLD = /\*\*[^*\n]+\*\*/;
const LINK = /\[[^\]\n]+\]\([^)\s]+\)/;

export function hasMarkdownMarks(content: string): boolean {
  return BOLD.test(content) || LINK.test(content);
}
