// A stand-in for the desktop core behind the page's bridge, the one the component tests, the
// page's browser tests and its benchmarks all run against: a keychain, the version, the companion,
// the key check and the relay query, answering only the commands the bridge contract lists.
//
// The browser tests hand `installCoreStandIn` to Chromium as source text, to run before the page's
// own scripts, so it uses nothing from outside its own body: everything comes in its one
// argument, as plain data wherever it crosses into a browser.

/**
 * Installs the stand-in as `window.__LOOMI_INTERNALS__`, records every call in
 * `window.__coreCalls` and lets `window.__emit(event, payload)` deliver an event to the page.
 * See coreStandIn.d.mts for the setup's fields.
 */
export function installCoreStandIn(setup) {
  const {
    commands,
    storage = {},
    secrets: savedSecrets = {},
    version = '0.4.4',
    companion = { name: 'Pip', species: 'axolotl', shiny: true, sprite: ' (o.o) ' },
    validate,
    query,
    cancel,
  } = setup;

  // Settings the page finds at start; what the page wrote itself survives a reload.
  for (const [name, value] of Object.entries(storage)) {
    if (localStorage.getItem(name) === null) localStorage.setItem(name, value);
  }

  const listed = new Set(commands.map((command) => command.name));
  const planned = new Set(commands.filter((command) => command.planned).map((command) => command.name));
  const secrets = new Map(Object.entries(savedSecrets));
  const listeners = new Map();
  const calls = [];
  const sleep = (ms) => new Promise((done) => setTimeout(done, ms));

  const emit = (event, payload) => {
    for (const handler of listeners.get(event) ?? []) handler(payload);
  };

  // The relay's reply as the core streams it: the start, the text in pieces a little apart, the
  // end chunks, and only then the command's answer. A prompt asking for reasoning gets the
  // reasoning first; one asking to wait is kept silent for a while, long enough to press Stop.
  // With `answerFirst` the command answers as soon as the stream has begun, as a direct query
  // does; with no pause the pieces come in one burst, faster than the page draws frames.
  // `window.__queryIds` lists the queries begun; `window.__streamsEnded` counts those whose last
  // chunk has been sent.
  const streamReply = async (
    { prompt },
    { reply, reasoning = '', pieceLength = 60, pauseMs = 15, waitMs = 3000, answerFirst = false },
  ) => {
    const id = crypto.randomUUID();
    window.__queryIds = [...(window.__queryIds ?? []), id];
    const text = (/reason/i.test(prompt) ? reasoning : '') + reply;
    const chunk = (fields) => emit('stream-chunk', { ...fields, query_id: id });
    const stream = async () => {
      if (/wait/i.test(prompt)) await sleep(waitMs);
      const characters = Array.from(text);
      for (let index = 0; index < characters.length; index += pieceLength) {
        chunk({ event_type: 'text_delta', text: characters.slice(index, index + pieceLength).join('') });
        if (pauseMs > 0) await sleep(pauseMs);
      }
      chunk({ event_type: 'message_stop', input_tokens: 42, output_tokens: 310 });
      chunk({ event_type: 'stream_complete', text, model: 'quorvex-api', input_tokens: 42, output_tokens: 310 });
      window.__streamsEnded = (window.__streamsEnded ?? 0) + 1;
    };
    chunk({ event_type: 'message_start', model: 'quorvex-api' });
    if (answerFirst) void stream();
    else await stream();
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

  // What every stand-in answers, unless the contract still marks the command as planned.
  const standard = {
    app_version: () => version,
    page_log: () => null,
    companion_status: () => {
      if (companion === null) throw 'no companion';
      return companion;
    },
    secret_save: ({ name, value }) => {
      secrets.set(name, value);
      return null;
    },
    secret_read: ({ name }) => secrets.get(name) ?? null,
    secret_delete: ({ name }) => {
      secrets.delete(name);
      return null;
    },
    quorvex_validate_key: () => 'valid',
  };

  // What this setup scripts: answered even for a planned command.
  const scripted = {};
  if (validate) {
    scripted.quorvex_validate_key = async ({ apiKey }) => {
      await validate(apiKey);
      return 'valid';
    };
  }
  if (typeof query === 'function') scripted.quorvex_query = ({ params }) => query(params);
  else if (query === 'held') scripted.quorvex_query = () => new Promise((answer) => (window.__answerQuery = answer));
  else if (query && query.streamed) scripted.quorvex_query = ({ params }) => streamReply(params, query.streamed);
  if (cancel) {
    scripted.cancel_query = ({ queryId }) => {
      cancel(queryId);
      return null;
    };
  }

  const invoke = async (command, args = {}) => {
    calls.push([command, args]);
    const own = (table) => (Object.prototype.hasOwnProperty.call(table, command) ? table[command] : undefined);
    const answer = own(scripted) ?? (planned.has(command) ? undefined : own(standard));
    if (!listed.has(command) || (planned.has(command) && !answer)) throw `command ${command} not found`;
    if (!answer) throw `the stand-in core has no answer for ${command}`;
    return answer(args);
  };

  const listen = async (event, handler) => {
    listeners.set(event, [...(listeners.get(event) ?? []), handler]);
    return () => {
      const rest = (listeners.get(event) ?? []).filter((other) => other !== handler);
      if (rest.length > 0) listeners.set(event, rest);
      else listeners.delete(event);
    };
  };

  window.__coreCalls = calls;
  window.__emit = emit;
  window.__LOOMI_INTERNALS__ = { invoke, listen, unlisten() {} };
  return { invoke, listen, emit, calls, secrets, listeners };
}
