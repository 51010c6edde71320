#pragma once

// The streaming task of one direct query: it turns each event of the reply into a chunk for the
// page as soon as it arrives, keeps the reply text, and ends with a "stream_complete" chunk that
// carries the whole text, the model and the token counts. It holds no lock while it waits.

#include <boost/asio/any_io_executor.hpp>
#include <string>

#include "engine/app_state.hpp"
#include "loomi/model_api/event_channel.hpp"
#include "platform/event_sink.hpp"

namespace loomi::engine {

inline constexpr std::string_view engine_log_target = "quorvex_loomi::engine";

// Starts the task on `executor` and returns at once; it counts in state.running_streams until it
// ends. On its end the query leaves the active-query table (if cancel_query has not taken it
// out already). `state` and `events` must outlive the task.
void start_query_stream(boost::asio::any_io_executor executor, AppState& state,
                        platform::EventSink& events, std::string query_id,
                        model_api::StreamReceiver receiver);

}  // namespace loomi::engine
