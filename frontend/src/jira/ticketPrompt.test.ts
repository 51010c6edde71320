import { describe, expect, it } from 'vitest';
import { isTicketRequest, parseTicketRequest } from './ticketPrompt';

const LONG_TAIL = 'x'.repeat(300);

describe('recognising and parsing ticket requests', () => {
  it.each([
    {
      prompt: 'Create a high priority bug for the login page in project WEB',
      detected: true,
      summary: 'the login page in project WEB',
      issueType: 'Bug',
      priority: 'High',
      projectKey: 'WEB',
    },
    { prompt: 'Please write a story about onboarding emails for new users', detected: true, summary: 'onboarding emails for new users', issueType: 'Story' },
    // "in" takes the next word whatever its case, so "in the" names a project THE.
    { prompt: 'make a ticket about the backlog in the sprint', detected: true, summary: 'the backlog in the sprint', projectKey: 'THE' },
    { prompt: 'file a critical bug: checkout crashes on submit #checkout #p0bug', detected: true, summary: 'checkout crashes on submit #checkout #p0bug', issueType: 'Bug', priority: 'Highest', labels: ['checkout', 'p0bug'] },
    { prompt: 'Open a Jira issue — upgrade the build server', detected: true, summary: 'upgrade the build server' },
    { prompt: 'new jira task to rotate the keys, see OPS-12', detected: true, summary: 'rotate the keys, see OPS-12', issueType: 'Task', projectKey: 'OPS' },
    { prompt: 'log a task on the flaky tests, low priority', detected: true, summary: 'the flaky tests, low priority', issueType: 'Task', priority: 'Low' },
    { prompt: 'Create an epic for payments v2', detected: true, summary: 'payments v2', issueType: 'Epic' },
    { prompt: 'create a jira ticket for KAN-3 follow-up sub-task work', detected: true, summary: 'KAN-3 follow-up sub-task work', issueType: 'Sub-task', projectKey: 'KAN' },
    // Too short a remainder everywhere: the first sentence is the summary.
    { prompt: 'Create a bug!', detected: true, summary: 'Create a bug', issueType: 'Bug' },
    { prompt: `create a ticket for ${LONG_TAIL}`, detected: true, summary: `${'x'.repeat(252)}...` },
    { prompt: 'Explain how tickets work in our team', detected: false, summary: 'Explain how tickets work in our team', projectKey: 'OUR' },
    { prompt: 'what is a bug bounty?', detected: false, summary: 'what is a bug bounty', issueType: 'Bug' },
  ])('$prompt', ({ prompt, ...expected }) => {
    const parsed = parseTicketRequest(prompt);
    expect(isTicketRequest(prompt)).toBe(expected.detected);
    expect({
      detected: parsed.detected,
      summary: parsed.summary,
      issueType: parsed.issueType,
      priority: parsed.priority,
      projectKey: parsed.projectKey,
      labels: parsed.labels,
    }).toEqual({ issueType: undefined, priority: undefined, projectKey: undefined, labels: undefined, ...expected });
  });

  it('keeps the whole prompt as the description only when it says more than the summary', () => {
    expect(parseTicketRequest('Create a bug for the login page').description).toBeUndefined();
    const longer = 'Login page broken after the password reset. Users see a blank screen, so file a bug';
    expect(parseTicketRequest(longer).summary).toBe('Login page broken after the password reset');
    expect(parseTicketRequest(longer).description).toBe(longer);
  });

  it('cuts a 300-character summary to 252 characters and three dots', () => {
    const summary = parseTicketRequest(`file a bug about ${'y'.repeat(300)}`).summary;
    expect(summary).toHaveLength(255);
    expect(summary.endsWith('y...')).toBe(true);
  });

  it('reads a prompt of 10,000 characters', () => {
    const prompt = `create a task for ${'word '.repeat(2000)}`;
    const parsed = parseTicketRequest(prompt);
    expect(parsed.detected).toBe(true);
    expect(parsed.summary).toHaveLength(255);
    expect(parsed.description).toBe(prompt);
  });
});
