#pragma once

// The streaming task of one direct query: it turns each event of the reply into a chunk for the
// page as soon as it arrives, keeps the reply text, and ends with a "stream_complete" chunk that
// carries the whole text, the model and the token counts. Stopped through the query table, it
// hangs up on the reply at once (which closes the connection, so the server stops generating)
// and ends with a "stream_complete" chunk marked "stopped" holding the text so far; nothing of
// the query follows that chunk. It holds no lock while it waits.

#include <boost/asio/any_io_executor.hpp>
#include <memory>
#include <string>

#include "loomi/model_api/event_channel.hpp"
#include "platform/event_sink.hpp"
#include "streaming/query_table.hpp"

namespace loomi::engine {

inline constexpr std::string_view engine_log_target = "quorvex_loomi::engine";

// Starts the task on `executor` and returns at once; it counts as a running stream until it
// ends, and on its end the query leaves the table. `queries` and `events` must outlive the task.
void start_query_stream(boost::asio::any_io_executor executor, streaming::QueryTable& queries,
                        platform::EventSink& events, std::string query_id,
                        std::shared_ptr<streaming::CancelSignal> stop,
                        model_api::StreamReceiver receiver);

}  // namespace loomi::engine
