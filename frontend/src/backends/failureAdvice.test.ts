import { describe, expect, it } from 'vitest';
import type { ProviderId } from '../domain';
import { failureParts } from '../failures/endpointAttempts';
import { failureDetails } from '../failures/failureMessage';
import { createI18n } from '../i18n/setup';
import { failureAdvice } from './failureAdvice';

const t = createI18n('en').t;

// The core's own texts, as its relay client, Messages API client and local clients word them.
const PRIMARY = 'http://127.0.0.1:9/production';
const FALLBACK = 'https://relay-b.example/v2';
const REFUSED = (ms: number) =>
  `${PRIMARY}: HTTP request failed: Couldn't connect to server: Failed to connect to 127.0.0.1 port 9 after ${ms} ms: Couldn't connect to server`;
const NO_HOST = `${FALLBACK}: HTTP request failed: Couldn't resolve host name: Could not resolve host: relay-b.example`;
const STALLED = (ms: number) =>
  `${PRIMARY}: Failed to read response body: Timeout was reached: Operation timed out after ${ms} milliseconds with 0 out of 86 bytes received`;
const UNTRUSTED = `${PRIMARY}: HTTP request failed: SSL peer certificate or SSH remote key was not OK: SSL certificate problem: self-signed certificate`;
const exhausted = (...attempts: string[]) => `All inference endpoints failed: All endpoints exhausted: ${attempts.join('; ')}`;
const LEAD = 'All inference endpoints failed: All endpoints exhausted:';

interface Row {
  what: string;
  provider: ProviderId;
  model?: string;
  failure: string;
  /** The first line the chat shows. */
  shown: string;
  /** Under Details: the lead and each distinct reason with its count; null when nothing is behind Details. */
  details: { lead: string; reasons: [string, number][] } | null;
  action?: 'openLocalModels' | 'openClaudeKey';
}

const ROWS: Row[] = [
  {
    what: 'relay: every attempt refused, only the measured times differ',
    provider: 'relay',
    failure: exhausted(REFUSED(0), REFUSED(1), REFUSED(0)),
    shown: 'Could not reach the Quorvex relay. Check your connection and try again.',
    details: { lead: LEAD, reasons: [[REFUSED(0), 3]] },
  },
  {
    what: 'relay: two endpoints, each failing its own way three times',
    provider: 'relay',
    failure: exhausted(REFUSED(0), REFUSED(0), REFUSED(0), NO_HOST, NO_HOST, NO_HOST),
    shown: 'Could not reach the Quorvex relay. Check your connection and try again.',
    details: { lead: LEAD, reasons: [[REFUSED(0), 3], [NO_HOST, 3]] },
  },
  {
    what: 'relay: the answer stalled past the time-out',
    provider: 'relay',
    failure: exhausted(STALLED(3001), STALLED(3002), STALLED(3000)),
    shown: 'The Quorvex relay took too long to answer. Try again in a moment.',
    details: { lead: LEAD, reasons: [[STALLED(3001), 3]] },
  },
  {
    what: 'relay: the time for retries ran out',
    provider: 'relay',
    failure: 'All inference endpoints failed: Retry budget exceeded',
    shown: 'The Quorvex relay took too long to answer. Try again in a moment.',
    details: { lead: 'All inference endpoints failed: Retry budget exceeded', reasons: [] },
  },
  {
    what: 'relay: a certificate that is not trusted',
    provider: 'relay',
    failure: exhausted(UNTRUSTED, UNTRUSTED, UNTRUSTED),
    shown: 'Could not reach the Quorvex relay. Check your connection and try again.',
    details: { lead: LEAD, reasons: [[UNTRUSTED, 3]] },
  },
  {
    what: 'relay: a firewall answered 403',
    provider: 'relay',
    failure: `All inference endpoints failed: HTTP 403 from ${PRIMARY} \u2014 WAF/auth block`,
    shown: 'A firewall or proxy on your network blocked the Quorvex relay. Try another network or ask your network administrator.',
    details: { lead: `All inference endpoints failed: HTTP 403 from ${PRIMARY} \u2014 WAF/auth block`, reasons: [] },
  },
  {
    what: 'relay: 429 on every attempt',
    provider: 'relay',
    failure: exhausted(`${PRIMARY}: HTTP 429`, `${PRIMARY}: HTTP 429`, `${PRIMARY}: HTTP 429`),
    shown: 'The Quorvex relay is getting too many requests. Wait a minute and try again.',
    details: { lead: LEAD, reasons: [[`${PRIMARY}: HTTP 429`, 3]] },
  },
  {
    what: 'relay: 503, then 429',
    provider: 'relay',
    failure: exhausted(`${PRIMARY}: HTTP 503`, `${PRIMARY}: HTTP 503`, `${PRIMARY}: HTTP 429`),
    shown: 'The Quorvex relay is having trouble right now. Try again in a few minutes.',
    details: { lead: LEAD, reasons: [[`${PRIMARY}: HTTP 503`, 2], [`${PRIMARY}: HTTP 429`, 1]] },
  },
  {
    what: 'relay: a redirect loop',
    provider: 'relay',
    failure: exhausted(...Array(3).fill(`${PRIMARY}: HTTP request failed: too many redirects`)),
    shown: 'The Quorvex relay is having trouble right now. Try again in a few minutes.',
    details: { lead: LEAD, reasons: [[`${PRIMARY}: HTTP request failed: too many redirects`, 3]] },
  },
  {
    what: 'relay: the key refused',
    provider: 'relay',
    failure: 'API returned 401: {"error":"invalid key"}',
    shown: 'The Quorvex relay refused your API key. Check the key in Settings.',
    details: { lead: 'API returned 401: {"error":"invalid key"}', reasons: [] },
  },
  {
    what: 'relay: an answer that is not JSON',
    provider: 'relay',
    failure:
      'Failed to parse response: [json.exception.parse_error.101] parse error at line 1, column 1: syntax error while parsing value - invalid literal \u2014 body: <html>',
    shown: 'The answer from the Quorvex relay could not be read. Try again; if it keeps happening, the relay may be having trouble.',
    details: {
      lead: 'Failed to parse response: [json.exception.parse_error.101] parse error at line 1, column 1: syntax error while parsing value - invalid literal \u2014 body: <html>',
      reasons: [],
    },
  },
  {
    what: 'relay: its own words in an error chunk stay as they are',
    provider: 'relay',
    failure: 'Insufficient credits: add credits to keep chatting',
    shown: 'Error: Insufficient credits: add credits to keep chatting',
    details: null,
  },
  {
    what: 'relay: a status the failover does not retry stays as it is',
    provider: 'relay',
    failure: 'API returned 501: not implemented',
    shown: 'Error: API returned 501: not implemented',
    details: null,
  },
  {
    what: 'Claude: the server refused the connection',
    provider: 'claude',
    failure: "API request failed: HTTP error: Couldn't connect to server: Failed to connect to 127.0.0.1 port 9 after 0 ms: Couldn't connect to server",
    shown: 'Could not reach Claude. Check your connection and try again.',
    details: { lead: "API request failed: HTTP error: Couldn't connect to server: Failed to connect to 127.0.0.1 port 9 after 0 ms: Couldn't connect to server", reasons: [] },
  },
  {
    what: 'Claude: the reply stalled past the time-out',
    provider: 'claude',
    failure: 'HTTP error: Timeout was reached: Operation timed out after 3001 milliseconds with 0 out of 420 bytes received',
    shown: 'Claude took too long to answer. Try again in a moment.',
    details: { lead: 'HTTP error: Timeout was reached: Operation timed out after 3001 milliseconds with 0 out of 420 bytes received', reasons: [] },
  },
  {
    what: 'Claude: the key refused',
    provider: 'claude',
    failure: 'API request failed: Authentication error: invalid x-api-key',
    shown: 'Claude refused your API key. Check the Claude key.',
    details: { lead: 'API request failed: Authentication error: invalid x-api-key', reasons: [] },
    action: 'openClaudeKey',
  },
  {
    what: 'Claude: rate limited',
    provider: 'claude',
    failure: 'API request failed: Rate limit exceeded',
    shown: 'Claude is limiting requests for your key. Wait a minute and try again.',
    details: { lead: 'API request failed: Rate limit exceeded', reasons: [] },
  },
  {
    what: 'Claude: overloaded',
    provider: 'claude',
    failure: 'API request failed: API error 529: Overloaded: busy',
    shown: 'Claude is busy or having trouble right now. Try again in a few minutes.',
    details: { lead: 'API request failed: API error 529: Overloaded: busy', reasons: [] },
  },
  {
    what: 'Claude: the conversation outgrew the model',
    provider: 'claude',
    failure: 'Context window exceeded',
    shown: 'This conversation is too long for the model. Start a new chat or send a shorter message.',
    details: { lead: 'Context window exceeded', reasons: [] },
  },
  {
    what: 'Claude: a reply cut short stays as it is',
    provider: 'claude',
    failure: 'The reply ended before message_stop',
    shown: 'Error: The reply ended before message_stop',
    details: null,
  },
  {
    what: 'Ollama: not running',
    provider: 'ollama',
    model: 'llama3',
    failure: 'Ollama is not running at the specified address',
    shown: 'Ollama is not running. Start it, or set it up under local models.',
    details: { lead: 'Ollama is not running at the specified address', reasons: [] },
    action: 'openLocalModels',
  },
  {
    what: 'Ollama: connection refused',
    provider: 'ollama',
    model: 'llama3',
    failure: 'ollama: connection refused (is Ollama running?)',
    shown: 'Ollama is not running. Start it, or set it up under local models.',
    details: { lead: 'ollama: connection refused (is Ollama running?)', reasons: [] },
    action: 'openLocalModels',
  },
  {
    what: 'Ollama: the model is not there',
    provider: 'ollama',
    model: 'llama3.2:3b',
    failure: "model 'llama3.2:3b' not found, try pulling it first",
    shown: 'Ollama does not have this model yet. Fetch it with: ollama pull llama3.2:3b',
    details: { lead: "model 'llama3.2:3b' not found, try pulling it first", reasons: [] },
  },
  {
    what: 'Ollama: silent past its limit',
    provider: 'ollama',
    model: 'llama3',
    failure: 'the server went silent: nothing arrived for 1500 ms',
    shown: 'The local model took too long to answer. Try again, or pick a smaller model.',
    details: { lead: 'the server went silent: nothing arrived for 1500 ms', reasons: [] },
  },
  {
    what: 'MLX-LM: not running',
    provider: 'mlx',
    model: 'qwen',
    failure: 'mlx_lm.server is not running at the specified address',
    shown: 'The MLX-LM server is not running. Start it, or set it up under local models.',
    details: { lead: 'mlx_lm.server is not running at the specified address', reasons: [] },
    action: 'openLocalModels',
  },
  {
    what: 'MLX-LM: timed out',
    provider: 'mlx',
    model: 'qwen',
    failure: 'mlx: request timed out',
    shown: 'The local model took too long to answer. Try again, or pick a smaller model.',
    details: { lead: 'mlx: request timed out', reasons: [] },
  },
  {
    what: 'MLX-LM: a status it gave stays as it is',
    provider: 'mlx',
    model: 'qwen',
    failure: 'mlx: HTTP 503',
    shown: 'Error: mlx: HTTP 503',
    details: null,
  },
];

describe('a back end’s failure as the chat tells it', () => {
  it.each(ROWS)('$what', ({ provider, model, failure, shown, details, action }) => {
    const message = failureAdvice(t, provider, model ?? null, failure);
    expect(message.content).toBe(shown);
    expect(message.action).toBe(action);
    const behind = failureDetails(message);
    if (details === null) {
      expect(behind).toBeNull();
      return;
    }
    // The core's whole text is kept, and reads as its lead and its distinct reasons.
    expect(behind).toBe(failure);
    const parts = failureParts(behind!);
    expect({ lead: parts.lead, reasons: parts.reasons.map(({ text, count }) => [text, count]) }).toEqual(details);
  });

  it('tells a recognised failure in the reader’s language, and an unknown one with its text', () => {
    const arabic = createI18n('ar').t;
    expect(failureAdvice(arabic, 'relay', null, exhausted(REFUSED(0), REFUSED(2), REFUSED(1))).content).toBe(
      'تعذّر الوصول إلى خادم Quorvex الوسيط. تحقّق من اتصالك وحاول مرة أخرى.',
    );
    expect(failureAdvice(arabic, 'ollama', 'phi3', 'model not found').content).toBe('لا يملك Ollama هذا النموذج بعد. نزّله باستخدام: ollama pull phi3');
    expect(failureAdvice(arabic, 'relay', null, 'Insufficient credits').content).toContain('Insufficient credits');
  });
});
