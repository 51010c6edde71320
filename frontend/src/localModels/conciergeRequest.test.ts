import { afterEach, beforeEach, describe, expect, it } from 'vitest';
import { readConciergeAnswer } from './conciergeAnswer';
import { conciergeBody, conciergeUrl, postConcierge, type ConciergeFields } from './conciergeRequest';
import { startLoopbackRelay, type LoopbackRelay } from './loopbackRelay';

const LINUX = 'Mozilla/5.0 (X11; Linux x86_64) AppleWebKit/605.1.15 (KHTML, like Gecko)';
const MAC_ARM = 'Mozilla/5.0 (Macintosh; arm64 Mac OS X 14_4) AppleWebKit/605.1.15';
const FIELDS: ConciergeFields = { localLlmStatus: 'idle', baseUrl: 'http://127.0.0.1:11434' };

describe('the concierge request body', () => {
  it.each([
    {
      case: 'a machine never checked, on x64',
      fields: FIELDS,
      agent: LINUX,
      body: {
        platform: LINUX,
        arch: 'x64',
        ollama_installed: false,
        docker_installed: false,
        ports_reachable: { ollama: false },
        local_llm_base_url: 'http://127.0.0.1:11434',
      },
    },
    {
      case: 'a failed check, on arm64',
      fields: { localLlmStatus: 'error', localLlmLastError: 'Ollama not running', baseUrl: 'http://127.0.0.1:9' },
      agent: MAC_ARM,
      body: {
        platform: MAC_ARM,
        arch: 'arm64',
        ollama_installed: false,
        docker_installed: false,
        ports_reachable: { ollama: false },
        last_error: 'Ollama not running',
        local_llm_base_url: 'http://127.0.0.1:9',
      },
    },
    {
      case: 'a server that answered',
      fields: { localLlmStatus: 'ready', baseUrl: 'http://127.0.0.1:11434' },
      agent: LINUX,
      body: {
        platform: LINUX,
        arch: 'x64',
        ollama_installed: true,
        docker_installed: false,
        ports_reachable: { ollama: true },
        local_llm_base_url: 'http://127.0.0.1:11434',
      },
    },
  ] as const)('for $case holds its keys in order', ({ fields, agent, body }) => {
    const built = conciergeBody(fields as ConciergeFields, agent);
    // The serialised text, so both the values and the order of the keys count.
    expect(JSON.stringify(built)).toBe(JSON.stringify(body));
  });

  it.each([undefined, ''])('has no last_error key when the last error is %j', (localLlmLastError) => {
    expect(Object.keys(conciergeBody({ ...FIELDS, localLlmLastError }, LINUX))).not.toContain('last_error');
  });

  it.each([
    ['http://127.0.0.1:47820/production', 'http://127.0.0.1:47820/production/v2/setup-concierge'],
    ['http://127.0.0.1:47820/production///', 'http://127.0.0.1:47820/production/v2/setup-concierge'],
    ['https://relay.example/', 'https://relay.example/v2/setup-concierge'],
  ])('is sent from %s to %s', (base, url) => {
    expect(conciergeUrl(base)).toBe(url);
  });
});

describe('the concierge POST against a loopback relay', () => {
  let relay: LoopbackRelay;
  beforeEach(async () => {
    relay = await startLoopbackRelay();
  });
  afterEach(() => relay.close());

  const body = conciergeBody(FIELDS, LINUX);

  it('goes to the setup path of a base URL with three trailing slashes, with the three headers', async () => {
    const steps = [{ title: 'Start', explanation: 'Run it', action: { type: 'shell', command: 'ollama serve' }, extra: 1 }];
    relay.reply({ status: 200, body: { steps, ignored: true } });

    const answer = await postConcierge({ relayBaseUrl: `${relay.baseUrl}///`, apiKey: 'qvx_live_abcdefgh', body });

    expect(answer).toEqual({ steps: [{ title: 'Start', explanation: 'Run it', action: { type: 'shell', command: 'ollama serve' } }] });
    const [request] = relay.requests;
    expect(request.method).toBe('POST');
    expect(request.path).toBe('/production/v2/setup-concierge');
    expect(request.headers['content-type']).toBe('application/json');
    expect(request.headers['x-api-key']).toBe('qvx_live_abcdefgh');
    expect(request.headers['x-requested-with']).toBe('Quorvex-Loomi');
    expect(request.body).toBe(JSON.stringify(body));
  });

  it.each([
    { case: 'a 503 with an empty body', reply: { status: 503, body: '' }, text: 'setup-concierge failed: HTTP 503 Service Unavailable' },
    {
      case: 'a 401 with a JSON body',
      reply: { status: 401, body: { error: 'Invalid API key' } },
      text: 'setup-concierge failed: HTTP 401 Unauthorized — {"error":"Invalid API key"}',
    },
    {
      // 130 characters, each two UTF-16 units: the quote keeps 120 whole characters.
      case: 'a 500 with a long body',
      reply: { status: 500, body: '🦙'.repeat(130) },
      text: `setup-concierge failed: HTTP 500 Internal Server Error — ${'🦙'.repeat(120)}`,
    },
  ])('fails on $case, quoting at most 120 characters of the body', async ({ reply, text }) => {
    relay.reply(reply);
    await expect(postConcierge({ relayBaseUrl: relay.baseUrl, apiKey: 'k', body })).rejects.toThrow(new Error(text));
  });

  it('fails on a 200 whose body is not JSON', async () => {
    relay.reply({ status: 200, body: 'not json' });
    await expect(postConcierge({ relayBaseUrl: relay.baseUrl, apiKey: 'k', body })).rejects.toThrow(SyntaxError);
  });
});

describe('the concierge answer', () => {
  it.each([
    [{}, 'setup-concierge answer has no list of steps'],
    [{ steps: {} }, 'setup-concierge answer has no list of steps'],
    [{ steps: [{ explanation: 'e', action: { type: 'info' } }] }, 'setup-concierge step 1 has no title'],
    [{ steps: [{ title: 't', action: { type: 'info' } }] }, 'setup-concierge step 1 has no explanation'],
    [{ steps: [{ title: 't', explanation: 'e' }] }, 'setup-concierge step 1 has no action type'],
    [
      { steps: [{ title: 't', explanation: 'e', action: { type: 'info' } }, { title: 't', explanation: 'e', action: { type: 'shell' } }] },
      'setup-concierge step 2 is a shell action without a command',
    ],
  ])('refuses %j', (answer, reason) => {
    expect(() => readConciergeAnswer(answer)).toThrow(new Error(reason));
  });

  it('keeps an action of a type it does not know, without a command', () => {
    const answer = readConciergeAnswer({ steps: [{ title: 't', explanation: 'e', action: { type: 'open_url', command: 'x' } }] });
    expect(answer.steps[0].action).toEqual({ type: 'open_url' });
  });
});
