#include "platform/gtk/page_scripts.hpp"

namespace loomi::platform::gtk {

std::string_view bridge_script() {
  static constexpr std::string_view script = R"JS((() => {
  if (window.__LOOMI_INTERNALS__) return;
  const channel = window.webkit.messageHandlers.loomi;
  const listeners = new Map();
  let nextListenerId = 1;

  const unlisten = (event, id) => {
    const forEvent = listeners.get(event);
    if (!forEvent) return;
    forEvent.delete(id);
    if (forEvent.size === 0) listeners.delete(event);
  };

  const internals = {
    invoke(command, args) {
      const message = { command: String(command), args: args === undefined || args === null ? {} : args };
      return channel.postMessage(message).then((answer) => {
        if (answer && Object.prototype.hasOwnProperty.call(answer, 'error')) throw answer.error;
        return answer ? answer.ok : null;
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
  return script;
}

std::string_view link_opener_script() {
  static constexpr std::string_view script = R"JS((() => {
  const outside = ['http:', 'https:', 'mailto:', 'tel:'];
  document.addEventListener('click', (event) => {
    if (event.defaultPrevented || event.button !== 0 || event.metaKey || event.altKey) return;
    const link = event.composedPath().find((node) => node instanceof HTMLAnchorElement ||
                                                    node instanceof SVGAElement);
    if (!link) return;
    const href = typeof link.href === 'string' ? link.href : link.href && link.href.baseVal;
    if (!href) return;
    const target = typeof link.target === 'string' ? link.target : link.target && link.target.baseVal;
    if (target !== '_blank' && !event.ctrlKey && !event.shiftKey) return;
    let url;
    try {
      url = new URL(href, document.baseURI);
    } catch (_) {
      return;
    }
    if (!outside.includes(url.protocol)) return;
    event.preventDefault();
    window.webkit.messageHandlers.loomiOpener.postMessage({ url: url.href });
  }, false);
})();
)JS";
  return script;
}

std::string event_dispatch_script(std::string_view event, const Json& payload) {
  return "window.__LOOMI_INTERNALS__ && window.__LOOMI_INTERNALS__.__dispatch(" +
         to_json_text(Json(std::string(event))) + ", " + to_json_text(payload) + ");";
}

}  // namespace loomi::platform::gtk
