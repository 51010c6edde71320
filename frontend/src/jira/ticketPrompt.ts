// Telling a prompt that asks for a Jira ticket from any other prompt, and reading the ticket's
// fields out of it. Everything here ignores case except the issue-key fallback of the project.

/** The phrasings that make a prompt a ticket request, in the order the summary tries them. */
const TICKET_PATTERNS: readonly RegExp[] = [
  /\b(?:make|create|open|file|add|log|submit|write)\s+(?:a\s+)?(?:jira\s+)?(?:ticket|issue|bug|task|story|epic)\b/i,
  /\b(?:make|create|open|file|add|log|submit|write)\s+(?:a\s+)?(?:high|highest|critical|urgent|low|medium|normal)\s+(?:priority\s+)?(?:ticket|issue|bug|task|story|epic)\b/i,
  /\b(?:jira\s+ticket|jira\s+issue|jira\s+bug|jira\s+task|jira\s+story|jira\s+epic)\b/i,
  /\bmake\s+(?:a\s+)?ticket\s+(?:for|about|on|in)\b/i,
  /\bcreate\s+(?:a\s+)?(?:an?\s+)?(?:ticket|issue|bug|task|story|epic)\s+(?:for|about|on|in)\b/i,
  /\bnew\s+jira\s+(?:ticket|issue|bug|task|story|epic)\b/i,
  /\b(?:file|log)\s+(?:a\s+)?(?:bug|task|issue)\s+(?:for|about|on|in)\b/i,
  /\b(?:file|log)\s+(?:a\s+)?(?:critical|urgent|important)\s+(?:bug|task|issue)\b/i,
];

/** First match wins, in this order. */
const ISSUE_TYPES: readonly [RegExp, string][] = [
  [/\bbug\b/i, 'Bug'],
  [/\bstory\b/i, 'Story'],
  [/\bepic\b/i, 'Epic'],
  [/\b(?:subtask|sub-task)\b/i, 'Sub-task'],
  [/\btask\b/i, 'Task'],
];

const PRIORITIES: readonly [RegExp, string][] = [
  [/\b(?:critical|urgent|highest|p0|blocker)\b/i, 'Highest'],
  [/\b(?:high|important|p1)\b/i, 'High'],
  [/\b(?:medium|normal|p2)\b/i, 'Medium'],
  [/\b(?:low|minor|p3)\b/i, 'Low'],
  [/\b(?:lowest|trivial|p4)\b/i, 'Lowest'],
];

// "in project WEB" names WEB: "in" directly before the word "project" does not make "project"
// the key. Otherwise any 2 to 10 letters after "in" count, whatever their case ("in the" → THE).
const NAMED_PROJECT = /\b(?:project\s+|in\s+(?!project\b))([A-Z]{2,10})\b/i;
const ISSUE_KEY = /\b([A-Z]{2,10})-\d+/;
const LABEL = /#(\w+)/g;
// One connective word (followed by white space or the end) or dash or colon.
const LEADING_CONNECTIVE = /^(?:(?:for|about|on|in|to|that)(?=\s|$)|[:\-–—])\s*/i;
const SENTENCE_END = /[.!?\n\r]/;

export const MAX_SUMMARY_LENGTH = 255;
const CUT_SUMMARY_LENGTH = 252;
/** How much longer than its summary a prompt must be to become the description. */
const DESCRIPTION_MARGIN = 20;
/** The shortest remainder after a matched phrase that can serve as the summary. */
const SHORTEST_REMAINDER = 5;

export interface TicketRequest {
  detected: boolean;
  summary: string;
  description?: string;
  issueType?: string;
  priority?: string;
  projectKey?: string;
  labels?: string[];
}

export function isTicketRequest(prompt: string): boolean {
  return TICKET_PATTERNS.some((pattern) => pattern.test(prompt));
}

/** Characters as people count them: a character outside the basic plane is one, not two. */
function cutToLength(text: string): string {
  const characters = Array.from(text);
  if (characters.length <= MAX_SUMMARY_LENGTH) return text;
  return `${characters.slice(0, CUT_SUMMARY_LENGTH).join('')}...`;
}

function summaryOf(prompt: string): string {
  for (const pattern of TICKET_PATTERNS) {
    const match = pattern.exec(prompt);
    if (!match) continue;
    const remainder = prompt.slice(match.index + match[0].length).trim();
    if (remainder.length > SHORTEST_REMAINDER) return cutToLength(remainder.replace(LEADING_CONNECTIVE, '').trim());
  }
  const end = prompt.search(SENTENCE_END);
  return cutToLength((end < 0 ? prompt : prompt.slice(0, end)).trim());
}

function firstMatch(table: readonly [RegExp, string][], prompt: string): string | undefined {
  return table.find(([pattern]) => pattern.test(prompt))?.[1];
}

function projectKeyOf(prompt: string): string | undefined {
  const named = NAMED_PROJECT.exec(prompt);
  if (named) return named[1].toUpperCase();
  return ISSUE_KEY.exec(prompt)?.[1];
}

export function parseTicketRequest(prompt: string): TicketRequest {
  const summary = summaryOf(prompt);
  const request: TicketRequest = { detected: isTicketRequest(prompt), summary };
  if (prompt.length > summary.length + DESCRIPTION_MARGIN) request.description = prompt;
  const issueType = firstMatch(ISSUE_TYPES, prompt);
  if (issueType) request.issueType = issueType;
  const priority = firstMatch(PRIORITIES, prompt);
  if (priority) request.priority = priority;
  const projectKey = projectKeyOf(prompt);
  if (projectKey) request.projectKey = projectKey;
  const labels = Array.from(prompt.matchAll(LABEL), (match) => match[1]);
  if (labels.length > 0) request.labels = labels;
  return request;
}
