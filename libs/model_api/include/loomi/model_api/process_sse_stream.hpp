#pragma once

// The background read loop of one streamed reply.

#include <boost/asio/awaitable.hpp>
#include <expected>
#include <memory>

#include "loomi/model_api/claude_error.hpp"
#include "loomi/model_api/event_channel.hpp"
#include "loomi/model_api/frame_to_event.hpp"
#include "loomi/model_api/stream_handler.hpp"
#include "loomi/net/response.hpp"

namespace loomi::model_api {

// Reads the body piece by piece into events; each goes to the handler, then into the queue
// (waiting for room). Ends successfully when the body ends or the receiver is gone, and with
// Http when a piece cannot be read.
boost::asio::awaitable<std::expected<void, ClaudeError>> process_sse_stream(
    net::Response& response, StreamSender& sender, StreamHandler& handler,
    const SseDiagnosticSink& diagnostics);

// The whole background task: the loop above, then the "stream_error" event when it failed, then
// the end of events.
boost::asio::awaitable<void> run_stream_reader(net::Response response, StreamSender sender,
                                               std::shared_ptr<StreamHandler> handler,
                                               SseDiagnosticSink diagnostics);

inline constexpr std::string_view stream_error_type = "stream_error";

}  // namespace loomi::model_api
