// A stand-in for the desktop core behind the page's bridge, the one the component tests, the
// page's browser tests and its benchmarks all run against: a keychain, the version, the companion,
// the key check, the relay query and the conversation history, answering only the commands the
// bridge contract lists.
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
    engine = {},
    local = {},
    direct = {},
    history: seededHistory = [],
    historyStatus = { state: 'ready', notice: null, moved_to: null, detail: null },
    keepHistory = false,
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
  // A direct query (engine or local) that cancel_query stopped ends at its next piece with a
  // closing chunk marked as stopped, as the core's does.
  // With `failure` the first `failures` queries (one by default) fail before any text, as the
  // core's do: the relay sends the failure as an "error" chunk only when `failureChunk` says so
  // (a reply that came back empty with the relay's error) and rejects the command with its text;
  // a direct query, whose command has answered already, sends the "error" chunk and its closing
  // chunk. Later queries are answered. `window.__failedQueries` counts the failed ones.
  const cancelled = new Set();
  const streamReply = async (
    { prompt },
    {
      reply,
      reasoning = '',
      pieceLength = 60,
      pauseMs = 15,
      waitMs = 3000,
      answerFirst = false,
      model = 'quorvex-api',
      notice = null,
      failure = null,
      failureChunk = false,
      failures = 1,
    },
  ) => {
    const failing = failure !== null && (window.__failedQueries ?? 0) < failures;
    if (failing) window.__failedQueries = (window.__failedQueries ?? 0) + 1;
    const id = crypto.randomUUID();
    window.__queryIds = [...(window.__queryIds ?? []), id];
    const text = failing ? '' : (/reason/i.test(prompt) ? reasoning : '') + reply;
    const chunk = (fields) => emit('stream-chunk', { ...fields, query_id: id });
    const ended = () => {
      window.__streamsEnded = (window.__streamsEnded ?? 0) + 1;
    };
    const stream = async () => {
      if (notice !== null) chunk({ event_type: 'notice', text: notice });
      if (/wait/i.test(prompt)) await sleep(waitMs);
      const characters = Array.from(text);
      let sent = '';
      for (let index = 0; index < characters.length; index += pieceLength) {
        if (cancelled.has(id)) {
          chunk({ event_type: 'stream_complete', text: sent, model, stopped: true });
          return ended();
        }
        const piece = characters.slice(index, index + pieceLength).join('');
        sent += piece;
        chunk({ event_type: 'text_delta', text: piece });
        if (pauseMs > 0) await sleep(pauseMs);
      }
      if (failing && answerFirst) {
        chunk({ event_type: 'error', error: failure });
        chunk({ event_type: 'stream_complete', text: sent, model });
        return ended();
      }
      if (failing) {
        if (failureChunk) chunk({ event_type: 'error', error: failure });
        ended();
        throw failure;
      }
      chunk({ event_type: 'message_stop', input_tokens: 42, output_tokens: 310 });
      chunk({ event_type: 'stream_complete', text, model, input_tokens: 42, output_tokens: 310 });
      ended();
    };
    chunk({ event_type: 'message_start', model });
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

  // The conversation history as the core's store keeps it, in memory: conversations with their
  // messages by position, titles taken from the first prompt until the user renames one, a list
  // newest first, and a search that finds every term as a substring ignoring case. With
  // `keepHistory` it lives in the tab's session storage too, so it survives a reload of the page
  // as the core's file does. `window.__history` lets a test look at it or make its writes fail.
  const history = (() => {
    const KEPT = 'loomi-stand-in-history';
    const TITLE_LENGTH = 60;
    const SNIPPET_LENGTH = 160;
    const SNIPPET_LEAD = 50;
    const conversations = new Map();
    let sequence = 0;
    let failure = null;

    const isMessage = (message) =>
      message !== null &&
      typeof message === 'object' &&
      ['user', 'assistant', 'system'].includes(message.role) &&
      typeof message.content === 'string';
    const isThread = (thread) =>
      thread !== null &&
      typeof thread === 'object' &&
      !Array.isArray(thread) &&
      typeof thread.id === 'string' &&
      thread.id !== '' &&
      Array.isArray(thread.messages) &&
      thread.messages.every(isMessage);

    const titleOf = (messages) => {
      const prompt = messages.find((message) => message.role === 'user');
      return prompt ? Array.from(prompt.content).slice(0, TITLE_LENGTH).join('') : 'New Chat';
    };
    // The counts and the model a message may carry, as saved and as read back.
    const DETAILS = ['model', 'inputTokens', 'outputTokens', 'cost', 'tokensPerSecond'];
    const details = (message) => Object.fromEntries(DETAILS.filter((key) => message[key] !== undefined && message[key] !== null).map((key) => [key, message[key]]));
    const stored = (message, status = 'done') => ({
      role: message.role,
      content: message.content,
      ...(typeof message.queryId === 'string' ? { queryId: message.queryId } : {}),
      status: message.status ?? (message.ending === 'stopped' || message.ending === 'failed' ? message.ending : status),
      ...details(message),
      ...(message.versions ? { versions: message.versions } : {}),
    });
    // The page reads a streamed reply back as finished, whatever it was when it was written.
    const readBack = (message) => ({
      role: message.role,
      content: message.content,
      ...(message.queryId === undefined ? {} : { queryId: message.queryId, streaming: false }),
      ...(message.status === 'stopped' || message.status === 'failed' ? { ending: message.status } : {}),
      ...details(message),
      ...(message.versions ? { versions: message.versions } : {}),
    });
    // Sums over the messages, each present when any message has it.
    const totalsOf = (conversation) => {
      const totals = {};
      for (const message of conversation.messages) {
        for (const key of ['inputTokens', 'outputTokens', 'cost']) {
          if (typeof message[key] === 'number') totals[key] = (totals[key] ?? 0) + message[key];
        }
      }
      return Object.keys(totals).length === 0 ? {} : { totals };
    };
    const asThread = (conversation) => ({
      id: conversation.id,
      title: conversation.title,
      messages: conversation.messages.map(readBack),
      createdAt: conversation.created_at,
      updatedAt: conversation.updated_at,
      ...(conversation.settings ? { settings: conversation.settings } : {}),
      ...totalsOf(conversation),
    });
    const summary = (conversation) => ({
      id: conversation.id,
      title: conversation.title,
      created_at: conversation.created_at,
      updated_at: conversation.updated_at,
      message_count: conversation.messages.length,
      provider: conversation.settings?.provider ?? null,
      model: conversation.settings?.model ?? null,
      ...totalsOf(conversation),
    });
    const newestFirst = () =>
      [...conversations.values()].sort((a, b) => b.updated_at - a.updated_at || b.sequence - a.sequence);

    // A list given newest first keeps its order among conversations of the same time.
    const add = (threads) => {
      sequence += threads.length;
      threads.forEach((thread, index) => {
        const messages = thread.messages.map((message) => stored(message));
        conversations.set(thread.id, {
          id: thread.id,
          title: typeof thread.title === 'string' && thread.title !== '' ? thread.title : titleOf(messages),
          title_set_by_user: false,
          created_at: Number(thread.createdAt) || Date.now(),
          updated_at: Number(thread.updatedAt) || Number(thread.createdAt) || Date.now(),
          messages,
          sequence: sequence - index,
          ...(thread.settings && typeof thread.settings.provider === 'string' ? { settings: thread.settings } : {}),
        });
      });
    };
    const keep = () => {
      if (keepHistory) sessionStorage.setItem(KEPT, JSON.stringify(newestFirst()));
    };
    const kept = keepHistory ? sessionStorage.getItem(KEPT) : null;
    if (kept !== null) {
      for (const conversation of JSON.parse(kept)) conversations.set(conversation.id, conversation);
      sequence = Math.max(0, ...[...conversations.values()].map((conversation) => conversation.sequence));
    } else {
      add(seededHistory.filter(isThread));
    }

    const writing = () => {
      if (failure !== null) throw failure;
    };
    const existing = (id) => {
      const conversation = conversations.get(id);
      if (!conversation) throw `no conversation ${id}`;
      return conversation;
    };

    // Every place where any term occurs, ignoring case, as [start, end) in UTF-16 code units.
    const occurrences = (text, terms) => {
      const found = [];
      for (const term of terms) {
        const pattern = new RegExp(term.replace(/[.*+?^${}()|[\]\\]/g, '\\$&'), 'giu');
        for (const match of text.matchAll(pattern)) found.push([match.index, match.index + match[0].length]);
      }
      return found.sort((a, b) => a[0] - b[0] || a[1] - b[1]);
    };
    const holdsAll = (text, terms) => terms.every((term) => occurrences(text, [term]).length > 0);
    const isTrailHalf = (text, at) => at > 0 && at < text.length && (text.charCodeAt(at) & 0xfc00) === 0xdc00;

    // Up to 160 characters around the first match, line breaks as spaces, "…" where cut, and
    // the matches inside it, overlapping ones joined.
    const snippet = (text, terms) => {
      const flat = text.replace(/\r\n|\r|\n/g, ' ');
      const found = occurrences(flat, terms);
      let start = Math.max(0, (found[0]?.[0] ?? 0) - SNIPPET_LEAD);
      if (isTrailHalf(flat, start)) start -= 1;
      let end = Math.min(flat.length, start + SNIPPET_LENGTH);
      if (isTrailHalf(flat, end)) end -= 1;
      const lead = start > 0 ? '…' : '';
      const marks = [];
      for (const [from, to] of found) {
        if (from < start || to > end) continue;
        const mark = [from - start + lead.length, to - start + lead.length];
        const last = marks[marks.length - 1];
        if (last && mark[0] <= last[1]) last[1] = Math.max(last[1], mark[1]);
        else marks.push(mark);
      }
      return { snippet: lead + flat.slice(start, end) + (end < flat.length ? '…' : ''), marks };
    };

    const commands = {
      history_status: () => historyStatus,
      history_list: ({ titleFilter = null, offset = 0, limit = 50 } = {}) => {
        const all = newestFirst();
        const wanted = (titleFilter ?? '').toLowerCase();
        const matching = wanted === '' ? all : all.filter((conversation) => conversation.title.toLowerCase().includes(wanted));
        const count = Math.min(limit ?? 50, 500);
        return { conversations: matching.slice(offset ?? 0, (offset ?? 0) + count).map(summary), matching: matching.length, total: all.length };
      },
      // With `tail`, only the last messages, where they start and how many there are in all.
      history_open: ({ id, tail = null }) => {
        const conversation = existing(id);
        const thread = asThread(conversation);
        if (tail === null || tail === undefined) return thread;
        const count = conversation.messages.length;
        const start = Math.max(0, count - tail);
        return { ...thread, messages: thread.messages.slice(start), start, messageCount: count };
      },
      // The `limit` messages just before `beforePosition` (the end when absent), in order.
      history_messages: ({ id, beforePosition = null, limit = 200 }) => {
        const conversation = existing(id);
        const count = conversation.messages.length;
        const end = beforePosition === null || beforePosition === undefined ? count : Math.min(beforePosition, count);
        const start = Math.max(0, end - (limit ?? 200));
        return { start, messages: conversation.messages.slice(start, end).map(readBack), messageCount: count };
      },
      history_save_messages: ({ conversationId, startPosition, messages, settings = null }) => {
        writing();
        if (!Array.isArray(messages) || !messages.every(isMessage)) throw 'history_save_messages: messages must be a list of messages';
        if (settings !== null && (typeof settings !== 'object' || typeof settings.provider !== 'string' || settings.provider.trim() === ''))
          throw 'history_save_messages: settings must name a provider';
        const now = Date.now();
        let conversation = conversations.get(conversationId);
        const count = conversation?.messages.length ?? 0;
        if (startPosition > count) throw `startPosition ${startPosition} is beyond the ${count} messages of ${conversationId}`;
        // A conversation is made by its first message; one that exists may take new settings alone.
        const fresh = (value) => Object.fromEntries(Object.entries(value).filter(([, entry]) => entry !== undefined && entry !== null));
        if (messages.length === 0) {
          if (conversation && settings !== null) {
            conversation.settings = fresh(settings);
            keep();
          }
          return { id: conversationId, message_count: count };
        }
        if (!conversation) {
          sequence += 1;
          conversation = { id: conversationId, title: 'New Chat', title_set_by_user: false, created_at: now, updated_at: now, messages: [], sequence };
          conversations.set(conversationId, conversation);
        }
        messages.forEach((message, offset) => (conversation.messages[startPosition + offset] = stored(message)));
        // What lay after the written messages goes: an edited turn can be shorter than the one it replaced.
        conversation.messages.length = startPosition + messages.length;
        conversation.updated_at = now;
        if (settings !== null) conversation.settings = fresh(settings);
        if (!conversation.title_set_by_user) conversation.title = titleOf(conversation.messages);
        keep();
        return { id: conversationId, message_count: conversation.messages.length };
      },
      history_rename: ({ id, title }) => {
        writing();
        if (typeof title !== 'string' || title.trim() === '') throw 'a conversation needs a title';
        const conversation = existing(id);
        conversation.title = title;
        conversation.title_set_by_user = true;
        keep();
        return null;
      },
      history_delete: ({ id }) => {
        writing();
        const was = conversations.delete(id);
        keep();
        return was;
      },
      history_search: ({ query, limit = 50 }) => {
        const terms = String(query).split(/\s+/).filter((term) => term !== '');
        if (terms.length === 0) return { hits: [] };
        const hit = (conversation, position, text) => ({
          conversation_id: conversation.id,
          title: conversation.title,
          position,
          ...snippet(text, terms),
          updated_at: conversation.updated_at,
        });
        const all = newestFirst();
        const hits = [
          ...all.filter((conversation) => holdsAll(conversation.title, terms)).map((conversation) => hit(conversation, null, conversation.title)),
          ...all.flatMap((conversation) =>
            conversation.messages.flatMap((message, position) => (holdsAll(message.content, terms) ? [hit(conversation, position, message.content)] : [])),
          ),
        ];
        return { hits: hits.slice(0, Math.min(limit ?? 50, 200)) };
      },
      history_export: () => newestFirst().map(asThread),
      history_import: ({ threads }) => {
        writing();
        if (!Array.isArray(threads)) throw 'history_import: threads must be a list';
        const outcome = { imported: 0, skipped: 0, rejected: 0 };
        const fresh = [];
        for (const thread of threads) {
          if (!isThread(thread)) outcome.rejected += 1;
          else if (conversations.has(thread.id) || fresh.some((other) => other.id === thread.id)) outcome.skipped += 1;
          else fresh.push(thread);
        }
        add(fresh);
        outcome.imported = fresh.length;
        keep();
        return outcome;
      },
    };

    return {
      commands,
      /** Every conversation as the export gives it, newest first. */
      threads: () => newestFirst().map(asThread),
      /** From now on each write fails with `reason`; null lets them through again. */
      failWrites: (reason) => {
        failure = reason;
      },
    };
  })();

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

  // What this setup scripts: answered even for a planned command. The history is the stand-in's
  // own, answered while the contract still lists its commands as planned.
  const scripted = { ...history.commands };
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
      cancelled.add(queryId);
      cancel(queryId);
      return null;
    };
  }

  // Claude through the engine and the local servers: a key that is checked as `engine.keyCheck`
  // says, the engine's default model, the models each local server holds, and direct queries
  // that answer {"query_id"} as their stream starts (the reply, its pace and a notice from
  // `direct`; a text of their own naming the model otherwise).
  const {
    model: engineModel = 'claude-sonnet-4-5',
    keyCheck = 'valid',
    keyCheckDetail = 'could not connect to api.anthropic.com',
    queryError = null,
  } = engine;
  const { ollamaModels = [], mlxModels = [], chatError = null } = local;
  let engineKey = '';
  const directReply = (params, model) =>
    streamReply(params, { reply: `A reply from ${model}.`, pieceLength: 4, pauseMs: 20, ...direct, answerFirst: true, model });
  Object.assign(scripted, {
    initialize: ({ params }) => {
      engineKey = params?.api_key ?? '';
      return { status: engineKey === '' ? 'needs_api_key' : 'ok', model: engineModel };
    },
    engine_status: () => ({ initialized: engineKey !== '', model: engineModel, api_base: 'https://api.anthropic.com', active_queries: 0 }),
    claude_check_key: () => (keyCheck === 'unreachable' ? { status: keyCheck, detail: keyCheckDetail } : { status: keyCheck }),
    query: ({ params }) => {
      if (engineKey === '') throw 'no API key: set one with initialize';
      if (queryError !== null) throw queryError;
      return directReply(params, params.model ?? engineModel);
    },
    local_llm_probe: () => ({ running: ollamaModels.length > 0, models: ollamaModels, base_url: 'http://127.0.0.1:11434', error: ollamaModels.length > 0 ? null : 'Ollama not running' }),
    local_mlx_probe: () => ({ running: mlxModels.length > 0, models: mlxModels, base_url: 'http://127.0.0.1:8080', error: mlxModels.length > 0 ? null : 'MLX-LM not running' }),
    local_llm_chat: (args) => {
      if (chatError !== null) throw chatError;
      return directReply(args, args.model);
    },
  });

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
  window.__history = { threads: history.threads, failWrites: history.failWrites };
  window.__LOOMI_INTERNALS__ = { invoke, listen, unlisten() {} };
  return { invoke, listen, emit, calls, secrets, listeners, history: window.__history };
}
