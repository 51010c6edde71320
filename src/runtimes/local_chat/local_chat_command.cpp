#include "runtimes/local_chat/local_chat_command.hpp"

#include <algorithm>

#include "loomi/json/json.hpp"
#include "loomi/net/timeout_ceiling.hpp"
#include "loomi/text/utf8_text.hpp"
#include "streaming/stream_chunk.hpp"

// g++ 12 at -O2 inlines Asio's coroutine-frame allocator into the coroutine and then wrongly
// reports its matching deallocation as mismatched.
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"

namespace loomi::runtimes::local_chat {

boost::asio::awaitable<app::CommandOutcome> run_local_chat(LocalChatContext context,
                                                           LocalChatParams params,
                                                           std::optional<std::string> server) {
  if (text::is_blank(params.prompt)) co_return std::unexpected(std::string(empty_prompt_message));
  auto named = local_server_named(server);
  if (!named) co_return std::unexpected(std::move(named.error()));
  params.server = *named;

  std::string query_id = streaming::new_query_id();
  auto stop = context.queries.enter(query_id, context.executor);
  start_local_chat_stream(context, std::move(params), query_id, std::move(stop));
  Json answer = Json::object();
  answer["query_id"] = std::move(query_id);
  co_return answer;
}

}  // namespace loomi::runtimes::local_chat

namespace loomi::runtimes {

namespace {

// The one real clock of the local chat; it holds no state.
platform::Clock& steady_clock() {
  static platform::SteadyClock clock;
  return clock;
}

}  // namespace

void register_local_chat_command(app::CommandRegistry& registry, streaming::QueryTable& queries) {
  using Conversation = std::optional<std::vector<streaming::ChatMessage>>;
  using Text = std::optional<std::string>;
  // Not a coroutine itself: it hands its values to one, whose frame keeps copies.
  registry.add_async<std::string, std::string, Conversation, Text, Text, Text>(
      "local_llm_chat", {"model", "prompt", "conversation", "system_prompt", "baseUrl", "server"},
      [&queries](app::CommandContext context, std::string model, std::string prompt,
                 Conversation conversation, Text system_prompt, Text base_url, Text server) {
        local_chat::LocalChatLimits limits;
        limits.total = net::within_ceiling(limits.total);
        // The silence limit stays below the total: were they equal under a ceiling, a stalled
        // server would race the two and the user could read either text.
        limits.idle = std::min(net::within_ceiling(limits.idle), limits.total / 2);
        local_chat::LocalChatContext chat{queries, context.events, context.executor, steady_clock(),
                                          limits};
        local_chat::LocalChatParams params{.model = std::move(model),
                                           .prompt = std::move(prompt),
                                           .conversation = std::move(conversation),
                                           .system_prompt = std::move(system_prompt),
                                           .base_url = std::move(base_url)};
        return local_chat::run_local_chat(chat, std::move(params), std::move(server));
      });
}

}  // namespace loomi::runtimes
