/*
 * Holds the JavaScript that links a page to the shell. A call goes from invoke as a window message
 * to the relay, which passes it to the native handler and posts the outcome back under the same
 * id, settling the page's promise. Events travel the other way without the relay:
 * event_dispatch_script builds a call that runs the page's listeners directly. The link script
 * stands apart and reports clicks to GtkShell::on_opener_request. Message field names and channel
 * strings must match on both sides.
 */
#include "platform/gtk/page_scripts.hpp"

namespace loomi::platform::gtk {

// Both bridge scripts tag their window messages with the same channel name.
std::string_view bridge_script() {
  // The arguments start at level 2, so 63 nested containers pass and a 64th, at level 65, makes
  // prepare return null; a cycle ends the same way. Undefined values, functions and symbols are
  // dropped from objects but become null in arrays, which keeps the indexes. An answer with its
  // own `error` property rejects the promise, and its entry leaves `pending` first, so a second
  // answer is ignored. Listeners are keyed by id, so one handler registered twice runs twice.
  // __dispatch walks a copy of them, so a handler may unlisten while it runs, and one that throws
  // does not stop the rest.
  static constexpr std::string_view script = R"JS((() => {
  if (window.__LOOMI_INTERNALS__) return;
  const channel = 'loomi-bridge';
  const origin = location.origin;
  // The core reads a call nested at most this deep; the arguments sit one level below the call.
  const maxDepth = 64;
  const listeners = new Map();
  const pending = new Map();
  let nextListenerId = 1;
  let nextCallId = 1;

  // A lone surrogate (half of an emoji cut in two) is not text the core can read.
  const wellFormed = typeof String.prototype.toWellFormed === 'function'
    ? (text) => text.toWellFormed()
    : (text) => text.replace(/[\uD800-\uDBFF][\uDC00-\uDFFF]|[\uD800-\uDFFF]/g,
                             (unit) => (unit.length === 2 ? unit : '\uFFFD'));

  // The arguments as the JSON the core will read, strings made well formed, or null when they
  // nest deeper than it reads. Walked without recursion: a value nested tens of thousands deep
  // must not exhaust the page's stack before it is refused.
  const prepare = (args) => {
    const root = {};
    const work = [[root, '', args, 2]];
    while (work.length > 0) {
      const [holder, key, raw, depth] = work.pop();
      let value = raw;
      if (value !== null && typeof value === 'object' && typeof value.toJSON === 'function') {
        value = value.toJSON(String(key));
      }
      if (typeof value === 'string') {
        holder[key] = wellFormed(value);
      } else if (typeof value === 'number') {
        holder[key] = Number.isFinite(value) ? value : null;
      } else if (typeof value === 'boolean' || value === null) {
        holder[key] = value;
      } else if (typeof value === 'bigint') {
        throw new TypeError('a BigInt cannot be sent to the core');
      } else if (typeof value === 'object') {
        if (depth > maxDepth) return null;
        if (Array.isArray(value)) {
          const copy = new Array(value.length);
          holder[key] = copy;
          for (let i = 0; i < value.length; i += 1) {
            const item = value[i];
            if (item === undefined || typeof item === 'function' || typeof item === 'symbol') copy[i] = null;
            else work.push([copy, i, item, depth + 1]);
          }
        } else {
          const copy = {};
          holder[key] = copy;
          for (const name of Object.keys(value)) {
            const item = value[name];
            if (item === undefined || typeof item === 'function' || typeof item === 'symbol') continue;
            const copiedName = wellFormed(name);
            copy[copiedName] = null;  // keeps the keys in their order; filled in below
            work.push([copy, copiedName, item, depth + 1]);
          }
        }
      }
    }
    return root;
  };

  window.addEventListener('message', (event) => {
    const data = event.data;
    if (event.source !== window || event.origin !== origin) return;
    if (!data || typeof data !== 'object' || data.channel !== channel || data.kind !== 'answer') return;
    const settle = pending.get(data.id);
    if (!settle) return;
    pending.delete(data.id);
    settle(data.answer);
  });

  const unlisten = (event, id) => {
    const forEvent = listeners.get(event);
    if (!forEvent) return;
    forEvent.delete(id);
    if (forEvent.size === 0) listeners.delete(event);
  };

  const internals = {
    invoke(command, args) {
      const name = wellFormed(String(command));
      let prepared;
      try {
        prepared = prepare(args === undefined || args === null ? {} : args);
      } catch (error) {
        return Promise.reject(`the arguments of ${name} cannot be sent: ${error && error.message}`);
      }
      if (prepared === null) {
        return Promise.reject(`the arguments of ${name} are nested deeper than the bridge carries (${maxDepth} levels)`);
      }
      const id = nextCallId++;
      return new Promise((resolve, reject) => {
        pending.set(id, (answer) => {
          if (answer && Object.prototype.hasOwnProperty.call(answer, 'error')) reject(answer.error);
          else resolve(answer ? answer.ok : null);
        });
        window.postMessage({ channel, kind: 'call', id, command: name, args: prepared[''] }, origin);
      });
    },
    listen(event, handler) {
      const id = nextListenerId++;
      if (!listeners.has(event)) listeners.set(event, new Map());
      listeners.get(event).set(id, handler);
      return Promise.resolve(() => unlisten(event, id));
    },
    unlisten,
    __dispatch(event, payload) {
      const forEvent = listeners.get(event);
      if (!forEvent) return;
      for (const handler of Array.from(forEvent.values())) {
        try {
          handler(payload);
        } catch (error) {
          console.error(error);
        }
      }
    },
  };
  Object.defineProperty(window, '__LOOMI_INTERNALS__', {
    value: Object.freeze(internals),
    writable: false,
    configurable: false,
  });
})();
)JS";
  // The view stays valid for the whole program, since it points into a string literal.
  return script;
}

// Only the command and its arguments reach the native handler; the id stays here to address the
// answer. Answers pass through this same listener and are skipped by their kind. A frame with an
// opaque origin reports it as the text 'null', which postMessage does not accept as a target,
// hence the '*'. A native call that fails is turned into an `error` outcome, or the page's promise
// would stay pending for good.
std::string_view bridge_relay_script() {
  static constexpr std::string_view script = R"JS((() => {
  const channel = 'loomi-bridge';
  const origin = location.origin;
  const core = window.webkit.messageHandlers.loomi;
  const answer = (target, targetOrigin, id, outcome) => {
    target.postMessage({ channel, kind: 'answer', id, answer: outcome }, targetOrigin);
  };
  window.addEventListener('message', (event) => {
    const data = event.data;
    if (!data || typeof data !== 'object' || data.channel !== channel || data.kind !== 'call') return;
    // Only the top frame's own window; a frame inside the page is told why it gets nothing.
    if (event.source !== window || event.origin !== origin) {
      if (event.source && typeof event.source.postMessage === 'function') {
        answer(event.source, event.origin === 'null' ? '*' : event.origin, data.id,
               { error: "the bridge serves only the application's own top-level page" });
      }
      return;
    }
    core.postMessage({ command: data.command, args: data.args }).then(
      (outcome) => answer(window, origin, data.id, outcome),
      (error) => answer(window, origin, data.id, { error: `the bridge call failed: ${error}` }));
  });
})();
)JS";
  return script;
}

// Listens in the bubbling phase, so the page's own handlers come first and a click they cancelled
// is left alone. A plain click is only announced and its navigation goes on; on_decide_policy then
// compares the announced address with the requested one, which is why the resolved, absolute form
// is sent. With Ctrl, Shift or a _blank target, a mailto link is cancelled here and sent as
// `open`, while a scheme not in `outside` is left to WebKit. An SVG link keeps its href and target
// in an object, so their baseVal is read.
std::string_view link_opener_script() {
  static constexpr std::string_view script = R"JS((() => {
  const outside = ['http:', 'https:', 'mailto:', 'tel:'];
  const shell = window.webkit.messageHandlers.loomiOpener;
  document.addEventListener('click', (event) => {
    // A page can dispatch a click of its own making; only a person's click is trusted.
    if (!event.isTrusted || event.defaultPrevented) return;
    if (event.button !== 0 || event.metaKey || event.altKey) return;
    const link = event.composedPath().find((node) => node instanceof HTMLAnchorElement ||
                                                    node instanceof SVGAElement);
    if (!link) return;
    const href = typeof link.href === 'string' ? link.href : link.href && link.href.baseVal;
    if (!href) return;
    let url;
    try {
      url = new URL(href, document.baseURI);
    } catch (_) {
      return;
    }
    const target = typeof link.target === 'string' ? link.target : link.target && link.target.baseVal;
    if (target !== '_blank' && !event.ctrlKey && !event.shiftKey) {
      shell.postMessage({ clicked: url.href });
      return;
    }
    if (!outside.includes(url.protocol)) return;
    event.preventDefault();
    shell.postMessage({ open: url.href });
  }, false);
})();
)JS";
  return script;
}

// Both values are written as JSON, so quotes in an event name cannot end the string early:
// files-dropped with an empty array becomes __dispatch("files-dropped", []). In a page without the
// bridge the `&&` makes the script do nothing instead of throwing. An event nobody listens for is
// not kept.
std::string event_dispatch_script(std::string_view event, const Json& payload) {
  return "window.__LOOMI_INTERNALS__ && window.__LOOMI_INTERNALS__.__dispatch(" +
         to_json_text(Json(std::string(event))) + ", " + to_json_text(payload) + ");";
}

}  // namespace loomi::platform::gtk
