// A stand-in for the desktop core inside the page: the bridge object the shell would install,
// with a saved relay key, a companion, and a relay query that streams a canned markdown reply the
// way the core does (60-character pieces, 15 ms apart, then the end chunks, then the answer).
// Every command the page invokes is recorded in window.__coreCalls.

export const DEMO_REPLY = `## Closures in Python

A **closure** is a function that remembers the variables of the scope it was created in, even after that scope has finished. Here \`make_counter\` returns such a function:

\`\`\`python
def make_counter(start: int = 0):
    """Return a function that counts up from start."""
    count = start

    def step() -> int:
        nonlocal count  # rebind the enclosing variable
        count += 1
        return count

    return step


counter = make_counter(10)
print(counter(), counter())  # 11 12
\`\`\`

Things to remember:

1. The inner function keeps a *reference* to \`count\`, not a copy.
2. \`nonlocal\` is needed to **assign** to it; reading works without it.
3. Each call to \`make_counter\` creates a fresh, independent counter.

| Language | Keyword to rebind |
|---|---|
| Python | \`nonlocal\` |
| JavaScript | none (\`let\` bindings are captured) |

The same idea in TypeScript:

\`\`\`ts
export function makeCounter(start = 0): () => number {
  let count = start;
  return () => ++count;
}
\`\`\`

- [x] Capture state without a class
- [ ] Remember that loops share one variable in older JavaScript
`;

export const DEMO_REASONING = `<thinking>
The user asks for reasoning about closures. Start from the definition, show a Python counter with nonlocal, then contrast with TypeScript and list the usual pitfalls.
</thinking>

`;

/** Runs in the page before its scripts. `reply` is the answer text; prompts asking for reasoning get it too. */
export function mockCore({ reply, reasoning, key, storage }) {
  for (const [name, value] of Object.entries(storage)) {
    if (localStorage.getItem(name) === null) localStorage.setItem(name, value);
  }
  const listeners = new Map();
  const calls = [];
  window.__coreCalls = calls;
  const sleep = (ms) => new Promise((done) => setTimeout(done, ms));
  const emit = (payload) => (listeners.get('stream-chunk') ?? []).forEach((handler) => handler(payload));

  const query = async ({ prompt }) => {
    const id = crypto.randomUUID();
    const text = (/reason/i.test(prompt) ? reasoning : '') + reply;
    emit({ event_type: 'message_start', query_id: id, model: 'quorvex-api' });
    // A prompt asking to wait keeps the relay silent for a while, long enough to press Stop.
    if (/wait/i.test(prompt)) await sleep(3000);
    const characters = Array.from(text);
    for (let index = 0; index < characters.length; index += 60) {
      emit({ event_type: 'text_delta', query_id: id, text: characters.slice(index, index + 60).join('') });
      await sleep(15);
    }
    emit({ event_type: 'message_stop', query_id: id, input_tokens: 42, output_tokens: 310 });
    emit({ event_type: 'stream_complete', query_id: id, text, model: 'quorvex-api', input_tokens: 42, output_tokens: 310 });
    return {
      query_id: id,
      response: text,
      model: 'quorvex-api',
      provider: 'stand-in',
      input_tokens: 42,
      output_tokens: 310,
      api_cost: 0.0021,
      remaining_credits: 9.75,
      duration_ms: 800,
    };
  };

  window.__LOOMI_INTERNALS__ = {
    async invoke(command, args = {}) {
      calls.push([command, args]);
      switch (command) {
        case 'app_version':
          return '0.4.4';
        case 'companion_status':
          return {
            name: 'Pip',
            species: 'axolotl',
            shiny: true,
            sprite: '  \\(^o^)/  \n  /|   |\\  \n   d   b   ',
          };
        case 'secret_read':
          return args.name === 'quorvex_api_key' ? key : null;
        case 'secret_save':
        case 'secret_delete':
          return null;
        case 'quorvex_validate_key':
          return 'valid';
        case 'quorvex_query':
          return query(args.params);
        default:
          throw `command ${command} not found`;
      }
    },
    async listen(event, handler) {
      const handlers = listeners.get(event) ?? [];
      handlers.push(handler);
      listeners.set(event, handlers);
      return () => listeners.set(event, (listeners.get(event) ?? []).filter((other) => other !== handler));
    },
    unlisten() {},
  };
}
