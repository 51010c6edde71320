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
// (waiting for room). Ends successfully when the body ends after its message_stop (or the
// service's error event) or the receiver is gone; with Http when a piece cannot be read; and
// with Other (reply_cut_short_message, unreadable_frame_message) when the body ends before its
// message_stop or holds a frame of the reply that is not JSON: a reply that lost part of itself
// must not pass for a complete one.
boost::asio::awaitable<std::expected<void, ClaudeError>> process_sse_stream(
    net::Response& response, StreamSender& sender, StreamHandler& handler,
    const SseDiagnosticSink& diagnostics);

// The whole background task: the loop above, then the "stream_error" event when it failed, then
// the end of events.
boost::asio::awaitable<void> run_stream_reader(net::Response response, StreamSender sender,
                                               std::shared_ptr<StreamHandler> handler,
                                               SseDiagnosticSink diagnostics);

inline constexpr std::string_view stream_error_type = "stream_error";
inline constexpr std::string_view reply_cut_short_message = "The reply ended before message_stop";
// Followed by the frame's event name.
inline constexpr std::string_view unreadable_frame_message = "The reply held an unreadable event: ";

}  // namespace loomi::model_api
