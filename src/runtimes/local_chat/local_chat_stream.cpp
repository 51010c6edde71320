/*
 * Runs one chat as a detached coroutine and reports it as chunks. start_local_chat_stream spawns
 * stream_local_chat, which lets converse send the request and feed the body to a ReplyReader, then
 * turns the Ending it gets back into the last chunks and takes the query out of the table. The
 * LocalReply belongs to stream_local_chat and is filled by the reader, so text received before a
 * failure or a stop still reaches the closing chunk. The waits on the server all go through
 * watched.
 */
#include "runtimes/local_chat/local_chat_stream.hpp"

#include <boost/asio/co_spawn.hpp>
#include <boost/asio/detached.hpp>
#include <boost/asio/experimental/awaitable_operators.hpp>
#include <variant>

#include "logging/logging.hpp"
#include "runtimes/local_chat/mlx_chat_reader.hpp"
#include "runtimes/local_chat/ollama_chat_reader.hpp"
#include "runtimes/local_chat/server_error_text.hpp"
#include "runtimes/local_server_http.hpp"
#include "runtimes/mlx/mlx_commands.hpp"
#include "runtimes/mlx/mlx_error.hpp"
#include "runtimes/ollama/ollama_commands.hpp"
#include "runtimes/ollama/ollama_error.hpp"
#include "streaming/stream_chunk.hpp"

// g++ 12 at -O2 inlines Asio's coroutine-frame allocator into the coroutines and then wrongly
// reports its matching deallocation as mismatched.
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"

namespace loomi::runtimes::local_chat {

namespace {

namespace asio = boost::asio;

const auto& log() {
  static const auto logger = logging::logger("quorvex_loomi::local_chat");
  return logger;
}

enum class Interruption { stopped, silent };

// How a chat ended: whole, stopped, or failed with a readable reason.
struct Ending {
  // With neither field set the reply came whole.
  bool stopped = false;
  std::optional<std::string> failure;
};

Ending failed(std::string reason) { return Ending{.failure = std::move(reason)}; }

Ending interrupted(Interruption why, std::chrono::milliseconds idle) {
  if (why == Interruption::stopped) return Ending{.stopped = true};
  return failed(silent_server_text(idle));
}

// One wait of the chat, raced against the stop signal and the idle limit; the losers are
// cancelled, so a read of a silent server is given up at once.
template <class T>
asio::awaitable<std::expected<T, Interruption>> watched(asio::awaitable<T> step,
                                                        streaming::CancelSignal& stop,
                                                        const LocalChatContext& context) {
  using namespace asio::experimental::awaitable_operators;
  // A stop raised between two waits is caught here, before the next step is begun.
  if (stop.raised()) co_return std::unexpected(Interruption::stopped);
  auto stopping = stop.wait();
  // A new sleep for each wait, so the limit measures one silence and not the chat: with 120 s, a
  // server sending a piece every 100 s does not trip it and is bounded by the total limit alone.
  auto silence = context.clock.sleep(context.limits.idle);
  auto raced = co_await (std::move(step) || std::move(stopping) || std::move(silence));
  // The index follows the order of the operands above: 0 is the step, 1 the stop signal, 2 the
  // silence. Reordering them means changing these checks too.
  if (raced.index() == 1) co_return std::unexpected(Interruption::stopped);
  if (raced.index() == 2) co_return std::unexpected(Interruption::silent);
  co_return std::move(std::get<0>(raced));
}

// The Ollama commands' own words for a server that is not there; their display texts otherwise.
std::string request_failure_text(LocalServer server, const net::Failure& failure) {
  if (server == LocalServer::ollama) {
    if (failure.kind == net::FailureKind::connect) return std::string(ollama::not_running_text);
    return ollama::display(ollama::classify_request_error(failure));
  }
  if (failure.kind == net::FailureKind::connect) return std::string(mlx::not_running_text);
  return mlx::display(mlx::classify_request_error(failure));
}

// With the model "llama3" the "<name>" in the shared text becomes "llama3"; for an empty model the
// text stays as it is, placeholder included.
std::string model_not_found_text(const std::string& model) {
  std::string text(ollama::model_not_found_text);
  const std::string placeholder = "<name>";
  if (const auto at = text.find(placeholder); at != std::string::npos && !model.empty()) {
    text.replace(at, placeholder.size(), model);
  }
  return text;
}

// An Ollama 404 is told as a missing model without looking at the body. Otherwise the server's own
// reason is used, and the bare status when the body gives none: "mlx: HTTP 500".
std::string status_failure_text(const LocalChatParams& params, int status, std::string_view body) {
  const bool ollama = params.server == LocalServer::ollama;
  if (ollama && status == 404) return model_not_found_text(params.model);
  std::string reason = server_error_text(body);
  if (reason.empty()) reason = "HTTP " + std::to_string(status);
  return (ollama ? "ollama: " : "mlx: ") + reason;
}

std::unique_ptr<ReplyReader> reader_for(LocalServer server) {
  if (server == LocalServer::ollama) return std::make_unique<OllamaChatReader>();
  return std::make_unique<MlxChatReader>();
}

// The exchange itself; the reply and its connection are gone when it returns.
asio::awaitable<Ending> converse(const LocalChatContext& context, const LocalChatParams& params,
                                 const std::string& query_id, streaming::CancelSignal& stop,
                                 LocalReply& reply) {
  auto http = build_local_http_client(context.executor, context.limits.total);
  if (!http) co_return failed("Failed to create the local server's HTTP client: " + http.error());
  auto request = chat_request(params, context.limits.total);
  auto sending = (*http)->send(std::move(request));
  auto sent = co_await watched(std::move(sending), stop, context);
  if (!sent) co_return interrupted(sent.error(), context.limits.idle);
  if (!*sent) co_return failed(request_failure_text(params.server, sent->error()));
  net::Response response = std::move(**sent);

  if (!is_success_status(response.status())) {
    auto reading = response.read_all();
    auto body = co_await watched(std::move(reading), stop, context);
    if (!body) co_return interrupted(body.error(), context.limits.idle);
    // A body that cannot be read says nothing: the status speaks alone.
    co_return failed(status_failure_text(params, response.status(), *body ? **body : std::string()));
  }

  // Emitted only past the status check, so a chat refused or unreachable before this point shows
  // an error and the closing chunk without a start.
  streaming::emit_stream_chunk(context.events, streaming::chunk::message_start(query_id, params.model));
  auto reader = reader_for(params.server);
  for (;;) {
    auto reading = response.next_chunk();
    auto piece = co_await watched(std::move(reading), stop, context);
    // The result has three layers, peeled in this order: the wait was interrupted, the read
    // failed, or the body has ended (an empty optional). Only past all three is there a piece to
    // feed.
    if (!piece) co_return interrupted(piece.error(), context.limits.idle);
    if (!*piece) co_return failed(request_failure_text(params.server, piece->error()));
    if (!**piece) {
      // The connection closing is not proof of a complete reply; the reader decides whether the
      // body could end here.
      auto whole = reader->end(reply);
      if (!whole) co_return failed(std::move(whole.error()));
      co_return Ending{};
    }
    auto read = reader->feed(***piece, reply);
    for (auto& text : read.texts) {
      // One piece can complete several texts, so the signal is looked at before each of them and
      // no delta follows a stop.
      if (stop.raised()) co_return Ending{.stopped = true};
      streaming::emit_stream_chunk(context.events, streaming::chunk::text_delta(query_id, std::move(text)));
    }
    if (read.failure) co_return failed(std::move(*read.failure));
    // Whatever the server sends after its end is not the page's.
    if (reply.done) co_return Ending{};
  }
}

// The parameters are taken by value so that the coroutine's frame owns them after the starter has
// returned. `running` is never read: holding it until the frame goes is its whole use.
asio::awaitable<void> stream_local_chat(LocalChatContext context, LocalChatParams params,
                                        std::string query_id,
                                        std::shared_ptr<streaming::CancelSignal> stop,
                                        [[maybe_unused]] streaming::RunningStream running) {
  LocalReply reply;
  Ending ending;
  try {
    ending = co_await converse(context, params, query_id, *stop, reply);
  } catch (const std::exception& error) {
    // An exception becomes an ordinary failure, so the closing chunk is still sent and the query
    // still leaves the table.
    ending = failed(std::string("the local chat failed: ") + error.what());
  }
  // A stop wins over any other ending: if it was raised while the chat failed or completed, no
  // error chunk is sent and the closing chunk is marked stopped.
  if (ending.stopped || stop->raised()) {
    ending = Ending{.stopped = true};
  } else if (ending.failure) {
    streaming::emit_stream_chunk(context.events, streaming::chunk::error(query_id, *ending.failure));
  }

  streaming::StreamChunk complete{.event_type = "stream_complete",
                                  .query_id = query_id,
                                  .text = std::move(reply.text),
                                  .model = params.model,
                                  .input_tokens = reply.input_tokens,
                                  .output_tokens = reply.output_tokens,
                                  .tokens_per_second = reply.tokens_per_second};
  if (ending.stopped) complete.stopped = true;
  streaming::emit_stream_chunk(context.events, complete);
  // Comes after the closing chunk, so the query stays in the table until its last chunk has been
  // emitted.
  context.queries.finish(query_id);
  log()->info("local chat {} query_id={}",
              ending.stopped ? "stopped" : (ending.failure ? "failed" : "complete"), query_id);
}

}  // namespace

// Seconds are used only when nothing would be lost: 120000 ms reads "120 s", but 1500 ms stays
// "1500 ms".
std::string silent_server_text(std::chrono::milliseconds idle) {
  const bool whole_seconds = idle.count() % 1000 == 0;
  const std::string span = whole_seconds ? std::to_string(idle.count() / 1000) + " s"
                                         : std::to_string(idle.count()) + " ms";
  return "the server went silent: nothing arrived for " + span;
}

void start_local_chat_stream(LocalChatContext context, LocalChatParams params, std::string query_id,
                             std::shared_ptr<streaming::CancelSignal> stop) {
  // Counted before the task is spawned, so the stream is already included when this function
  // returns, even if the coroutine has not begun to run.
  auto running = context.queries.count_running_stream();
  auto executor = context.executor;
  asio::co_spawn(executor,
                 stream_local_chat(context, std::move(params), std::move(query_id), std::move(stop),
                                   std::move(running)),
                 asio::detached);
}

}  // namespace loomi::runtimes::local_chat
