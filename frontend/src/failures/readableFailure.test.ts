import { describe, expect, it } from 'vitest';
import { isRelayUnreachable, readableFailure, SUMMARY_LIMIT } from './readableFailure';

const EXHAUSTED =
  'All inference endpoints failed: All endpoints exhausted: https://relay-a.example/production: Could not connect to server; ' +
  'https://relay-a.example/production: Could not connect to server; https://relay-b.example/v2: Could not resolve host';

const REFUSED = (ms: number) =>
  `http://127.0.0.1:9/production: HTTP request failed: Couldn't connect to server: Failed to connect to 127.0.0.1 port 9 after ${ms} ms: Couldn't connect to server`;
const KEY_CHECK_DOWN = `Key validation failed: All endpoints exhausted: ${REFUSED(0)}; ${REFUSED(2)}; ${REFUSED(1)}`;

describe('a failure text as the chat shows it', () => {
  it.each([
    {
      what: 'a short line stays as it is, with nothing behind a toggle',
      text: 'API returned 401: bad key',
      summary: 'API returned 401: bad key',
      details: null,
    },
    {
      what: 'a JSON body with "error" shows that string',
      text: 'Key validation failed: {"error":"Invalid API key"}',
      summary: 'Invalid API key',
      details: 'Key validation failed: {"error":"Invalid API key"}',
    },
    {
      what: 'a JSON body with "message" shows that string',
      text: 'API returned 429: {"message":"Too many requests, slow down","retry":3}',
      summary: 'Too many requests, slow down',
      details: 'API returned 429: {"message":"Too many requests, slow down","retry":3}',
    },
    {
      what: 'an error object one level down shows its message',
      text: 'API returned 400: {"type":"error","error":{"type":"invalid_request_error","message":"max_tokens too large"}}',
      summary: 'max_tokens too large',
      details: 'API returned 400: {"type":"error","error":{"type":"invalid_request_error","message":"max_tokens too large"}}',
    },
    {
      what: 'a JSON body without either string is not taken apart',
      text: 'API returned 500: {"status":500}',
      summary: 'API returned 500: {"status":500}',
      details: null,
    },
    {
      what: 'braces that are not JSON are left alone',
      text: 'Failed to parse response: expected value at 1:1 — body: {oops',
      summary: 'Failed to parse response: expected value at 1:1 — body: {oops',
      details: null,
    },
    {
      what: 'several lines show the first, the whole text behind the toggle',
      text: 'Connection refused\n  at relay-a\n  at relay-b',
      summary: 'Connection refused',
      details: 'Connection refused\n  at relay-a\n  at relay-b',
    },
    {
      what: 'the attempts of a failover are told by their reasons in short, each once',
      text: EXHAUSTED,
      summary: 'Could not connect to server; Could not resolve host',
      details: EXHAUSTED,
    },
    {
      what: 'attempts that differ only in measured times are one reason; libcurl’s explanation stays behind Details',
      text: KEY_CHECK_DOWN,
      summary: "Couldn't connect to server",
      details: KEY_CHECK_DOWN,
    },
    {
      what: 'one very long line is cut at a separator before the limit',
      text: `Failed to parse response: ${'x'.repeat(60)}: ${'y'.repeat(80)}`,
      summary: `Failed to parse response: ${'x'.repeat(60)} …`,
      details: `Failed to parse response: ${'x'.repeat(60)}: ${'y'.repeat(80)}`,
    },
  ])('$what', ({ text, summary, details }) => {
    expect(readableFailure(text)).toEqual({ summary, details });
  });

  it('never gives a summary longer than the limit and its mark', () => {
    const words = Array.from({ length: 80 }, (_, index) => `word${index}`).join(' ');
    const { summary, details } = readableFailure(words);
    expect(summary.length).toBeLessThanOrEqual(SUMMARY_LIMIT + 2);
    expect(summary.endsWith(' …')).toBe(true);
    expect(details).toBe(words);
  });
});

describe('a query failure that never reached the relay', () => {
  it.each([
    { text: EXHAUSTED, unreachable: true },
    { text: 'All inference endpoints failed: Retry budget exceeded', unreachable: true },
    { text: 'All inference endpoints failed: HTTP 403 from https://relay-a.example — WAF/auth block', unreachable: false },
    { text: 'API returned 401: {"error":"Invalid API key"}', unreachable: false },
    { text: 'Error: sendQuery is not available outside the Loomi runtime. Please launch the native app.', unreachable: false },
  ])('"$text" → $unreachable', ({ text, unreachable }) => {
    expect(isRelayUnreachable(text)).toBe(unreachable);
  });
});
