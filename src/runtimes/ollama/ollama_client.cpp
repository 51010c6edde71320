/*
 * Talks to an Ollama server over HTTP and turns each outcome into a record or an OllamaError.
 * create fixes the base URL and the HTTP client; the health check and the model list share one
 * short GET request, while generate posts a JSON body. Failures are sorted in stages: no answer,
 * an answer with a bad status, a body that breaks off, and a body that does not decode.
 */
#include "runtimes/ollama/ollama_client.hpp"

#include "loomi/text/ascii.hpp"
#include "runtimes/local_server_http.hpp"
#include "runtimes/local_server_reply.hpp"

namespace loomi::runtimes::ollama {

namespace {

OllamaError status_error(int status) { return Other{"HTTP " + std::to_string(status)}; }

}  // namespace

std::expected<OllamaClient, std::string> OllamaClient::create(
    const std::optional<std::string>& base_url, boost::asio::any_io_executor executor) {
  auto http = build_local_http_client(std::move(executor), client_timeout);
  if (!http) return std::unexpected("Failed to create Ollama HTTP client: " + http.error());
  return OllamaClient(local_base_url(base_url, default_base_url), std::move(*http));
}

net::Request OllamaClient::tags_request() const {
  net::Request request;
  request.method = "GET";
  request.url = base_url_ + "/api/tags";
  // Tightens the client's 120 seconds to 5 for this request, so that a probe does not wait as long
  // as a generation may.
  request.timeout = tags_timeout;
  return request;
}

boost::asio::awaitable<std::expected<bool, OllamaError>> OllamaClient::health_check() {
  auto request = tags_request();
  auto sent = co_await http_->send(std::move(request));
  if (!sent) co_return std::unexpected(classify_request_error(sent.error()));
  // Only the status is used; the body is left unread.
  co_return is_success_status(sent->status());
}

boost::asio::awaitable<std::expected<std::vector<ModelInfo>, OllamaError>> OllamaClient::list_models() {
  auto request = tags_request();
  auto sent = co_await http_->send(std::move(request));
  if (!sent) co_return std::unexpected(classify_request_error(sent.error()));
  net::Response response = std::move(*sent);
  if (response.status() == 404) co_return std::unexpected(ModelNotFound{});
  if (!is_success_status(response.status())) co_return std::unexpected(status_error(response.status()));

  auto body = co_await response.read_all();
  // A body that stops coming is the same time-out as a server that never answers.
  if (!body) co_return std::unexpected(classify_request_error(body.error()));
  auto tags = decode_reply_body(*body, read_tags_response);
  if (!tags) co_return std::unexpected(Other{std::move(tags.error())});
  co_return std::move(tags->models);
}

boost::asio::awaitable<std::expected<GenerateResponse, OllamaError>> OllamaClient::generate(
    std::string model, std::string prompt) {
  // With streaming off the answer is one JSON object, which decode_reply_body needs: it refuses
  // text after the first value.
  const GenerateRequest body{.model = std::move(model), .prompt = std::move(prompt), .stream = false};
  net::Request request;
  request.method = "POST";
  request.url = base_url_ + "/api/generate";
  request.headers = {{"Content-Type", "application/json"}};
  // No request timeout is set here, so the client's total of 120 seconds applies.
  request.body = to_json_text(to_json(body));

  auto sent = co_await http_->send(std::move(request));
  if (!sent) co_return std::unexpected(classify_request_error(sent.error()));
  net::Response response = std::move(*sent);
  const int status = response.status();

  // Handled before the general status check because the body of a 500 can name the cause; other
  // failing statuses are reported without reading theirs.
  if (status == 500) {
    auto text = co_await response.read_all();
    // A body that cannot be read says nothing: it counts as empty.
    co_return std::unexpected(classify_server_error(text ? *text : std::string()));
  }
  // Gets its own alternative so that the caller can show a specific text instead of "HTTP 404".
  if (status == 404) co_return std::unexpected(ModelNotFound{});
  if (!is_success_status(status)) co_return std::unexpected(status_error(status));

  auto text = co_await response.read_all();
  // The status has already arrived as a success, but the body can still time out or break off.
  if (!text) co_return std::unexpected(classify_request_error(text.error()));
  auto reply = decode_reply_body(*text, read_generate_response);
  if (!reply) co_return std::unexpected(Other{std::move(reply.error())});
  co_return std::move(*reply);
}

OllamaError classify_server_error(const std::string& body) {
  const std::string lowered = text::to_lower_ascii(body);
  if (lowered.find("out of memory") != std::string::npos || lowered.find("oom") != std::string::npos) {
    return OutOfMemory{};
  }
  // The message is the body as received; the lowered copy serves only the search.
  return Other{body};
}

}  // namespace loomi::runtimes::ollama
