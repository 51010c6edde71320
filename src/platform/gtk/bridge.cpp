/*
 * Connects page scripts to the application's command handler. The content manager injects the
 * scripts and registers the message handlers in a separate script world. A call that arrives is
 * checked for its page and shape, then passed on with a responder, and the answer goes back to the
 * main thread before it touches any WebKit object. Calls refused early are answered too, so the
 * page is not left waiting.
 */
#include "platform/gtk/bridge.hpp"

#include <fmt/format.h>

#include "logging/logging.hpp"
#include "loomi/json/bounded_parse.hpp"
#include "platform/gtk/gtk_shell.hpp"
#include "platform/gtk/main_thread.hpp"
#include "platform/gtk/page_scripts.hpp"
#include "platform/navigation.hpp"

namespace loomi::platform::gtk {

namespace {

const auto& log() {
  static const auto logger = logging::logger("quorvex_loomi::shell");
  return logger;
}

std::string view_uri(WebKitWebView* view) {
  const char* uri = webkit_web_view_get_uri(view);
  // A view that has loaded nothing may have no address; the empty string then stands for it.
  return uri != nullptr ? uri : "";
}

}  // namespace

GObjectPtr<WebKitUserContentManager> build_content_manager() {
  GObjectPtr<WebKitUserContentManager> manager(webkit_user_content_manager_new());
  // Kept for the whole function, because the script table below holds a pointer into it.
  const std::string world(shell_world_name);
  struct PageScript {
    std::string_view source;
    const char* world;  // nullptr: the page's own world
  };
  for (const auto& [source, world_name] : {PageScript{bridge_script(), nullptr},
                                           PageScript{bridge_relay_script(), world.c_str()},
                                           PageScript{link_opener_script(), world.c_str()}}) {
    // The scripts themselves also check the page's origin; so does every handler here.
    const std::string guarded = fmt::format(
        "if (location.protocol === '{}:' && location.host === 'localhost') {{\n{}\n}}", app_scheme,
        source);
    // The two null lists set no address filter, so the guard wrapped around the source is what
    // limits where it runs. Injection at document start puts the scripts in place before the
    // page's own code runs.
    UserScriptPtr script(world_name != nullptr
                             ? webkit_user_script_new_for_world(
                                   guarded.c_str(), WEBKIT_USER_CONTENT_INJECT_TOP_FRAME,
                                   WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, world_name, nullptr, nullptr)
                             : webkit_user_script_new(guarded.c_str(), WEBKIT_USER_CONTENT_INJECT_TOP_FRAME,
                                                      WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START,
                                                      nullptr, nullptr));
    // The manager takes its own reference, so the handle may release the script at the end of each
    // round.
    webkit_user_content_manager_add_script(manager.get(), script.get());
  }
  // Only the shell's world can post to the core; no script of the page or of a frame in it has
  // these handlers.
  webkit_user_content_manager_register_script_message_handler_with_reply(
      manager.get(), std::string(bridge_handler_name).c_str(), world.c_str());
  // Unlike the bridge handler above, this one is registered without a reply: its messages go one
  // way.
  webkit_user_content_manager_register_script_message_handler_in_world(
      manager.get(), std::string(opener_handler_name).c_str(), world.c_str());
  return manager;
}

void answer_bridge_call(WebKitScriptMessageReply* reply, JSCContext* context,
                        const std::expected<Json, std::string>& outcome) {
  // Holds exactly one of the two keys. A command that succeeds with null still gives {"ok": null},
  // which stays distinct from an error.
  Json answer = Json::object();
  if (outcome) {
    answer["ok"] = *outcome;
  } else {
    answer["error"] = outcome.error();
  }
  const std::string text = to_json_text(answer);
  // The value must be created in the script context of the call it answers, which is why the
  // context is passed along with the reply.
  GObjectPtr<JSCValue> value(jsc_value_new_from_json(context, text.c_str()));
  webkit_script_message_reply_return_value(reply, value.get());
}

void GtkShell::on_bridge_call(WebKitWebView* view, JSCValue* message, WebKitScriptMessageReply* reply) {
  JSCContext* js_context = jsc_value_get_context(message);
  // Checked before the message is parsed, against the address the view shows now.
  if (!is_app_page(view_uri(view))) {
    answer_bridge_call(reply, js_context,
                       std::unexpected("the bridge serves only the application's own pages"));
    return;
  }
  // The conversion can yield null; the parser then gets an empty view instead of a null pointer.
  GTextPtr text(jsc_value_to_json(message, 0));
  auto read = json::parse_bounded(text ? std::string_view(text.get()) : std::string_view());
  if (!read) {
    answer_bridge_call(reply, js_context,
                       std::unexpected(fmt::format("the bridge call could not be read: {}", read.error())));
    return;
  }
  const Json& call = *read;
  if (!call.is_object() || !call.contains("command") || !call["command"].is_string()) {
    answer_bridge_call(reply, js_context, std::unexpected("a bridge call needs a command name"));
    return;
  }
  // A command without arguments may leave "args" out and is handled as if it had sent an empty
  // object.
  const Json arguments = call.contains("args") ? call["args"] : Json::object();
  const auto command = call["command"].get<std::string>();
  // Only the name: arguments may carry keys and tokens.
  log()->debug("bridge call {}", command);

  // The reply and its script context stay alive until the command has answered, and are
  // released on this thread once it has (the responder itself may end on a runtime thread).
  webkit_script_message_reply_ref(reply);
  // The handle takes over the reference added just above. Sharing it lets copies of the responder
  // and the posted task refer to one handle, so emptying it once empties it for all of them.
  auto kept_reply = std::make_shared<ScriptReplyPtr>(reply);
  auto kept_context = std::make_shared<GObjectPtr<JSCContext>>(add_reference(js_context));
  handler_(command, arguments, [kept_reply, kept_context](std::expected<Json, std::string> outcome) {
    // The command may answer on another thread, while WebKit and script objects belong to the main
    // one.
    main_thread().post([kept_reply, kept_context, outcome = std::move(outcome)] {
      answer_bridge_call(kept_reply->get(), kept_context->get(), outcome);
      // Emptied here explicitly: a copy of the responder that outlives this task then holds only
      // an empty handle, and its end releases nothing on the wrong thread.
      kept_reply->reset();
      kept_context->reset();
    });
  });
}

}  // namespace loomi::platform::gtk
