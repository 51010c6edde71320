#pragma once

// `local_llm_chat`: one chat turn with a local model server, streamed like the engine's queries.
//   {"model", "prompt", "conversation"?, "system_prompt"?, "baseUrl"?, "server"?}
//     -> {"query_id"} at once; the reply follows as "stream-chunk" events of that query.
// "server" is "ollama" (the default) or "mlx". The query enters the shared query table, so
// `cancel_query` stops it.

#include <boost/asio/awaitable.hpp>

#include "app/command_registry.hpp"
#include "platform/clock.hpp"
#include "runtimes/local_chat/local_chat_stream.hpp"
#include "streaming/query_table.hpp"

namespace loomi::runtimes::local_chat {

inline constexpr std::string_view empty_prompt_message = "Prompt cannot be empty";

// Fails only for a blank prompt or an unknown server; everything else is told by the chunks.
boost::asio::awaitable<app::CommandOutcome> run_local_chat(LocalChatContext context,
                                                           LocalChatParams params,
                                                           std::optional<std::string> server);

}  // namespace loomi::runtimes::local_chat

namespace loomi::runtimes {

// The monotonic clock and the default limits; `queries` outlives the registry.
void register_local_chat_command(app::CommandRegistry& registry, streaming::QueryTable& queries);

}  // namespace loomi::runtimes
