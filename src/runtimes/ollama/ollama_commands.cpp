/*
 * Runs the Ollama commands, each building its own client and awaiting one or two requests on it.
 * They differ in how they report trouble. The probe and the generation put server failures inside
 * a normal result, whereas listing models fails the command itself. In all of them a client that
 * cannot be built fails the command.
 */
#include "runtimes/ollama/ollama_commands.hpp"

#include "runtimes/local_llm_probe_result.hpp"
#include "runtimes/ollama/local_llm_generate_result.hpp"
#include "runtimes/ollama/ollama_client.hpp"

namespace loomi::runtimes::ollama {

namespace {

// Drops the fraction, so 1.9 ms becomes 1. A negative span gives 0, since converting it to
// unsigned would produce a huge number.
std::uint64_t whole_milliseconds(platform::Clock::TimePoint::duration elapsed) {
  const auto milliseconds = std::chrono::duration_cast<std::chrono::milliseconds>(elapsed);
  return milliseconds.count() < 0 ? 0 : static_cast<std::uint64_t>(milliseconds.count());
}

std::string generate_error_text(const OllamaError& error) {
  // A missing model gets this command's own text; other errors use their general display text.
  if (std::holds_alternative<ModelNotFound>(error)) return std::string(model_not_found_text);
  return display(error);
}

}  // namespace

boost::asio::awaitable<app::CommandOutcome> run_local_llm_probe(boost::asio::any_io_executor executor,
                                                                std::optional<std::string> base_url) {
  auto client = OllamaClient::create(base_url, std::move(executor));
  if (!client) co_return std::unexpected(std::move(client.error()));

  // Why the health check failed is not the user's concern: the server is not there.
  auto healthy = co_await client->health_check();
  if (!healthy || !*healthy) {
    co_return to_json(not_running(client->base_url(), std::string(not_running_text)));
  }
  auto models = co_await client->list_models();
  // The server can fail between the two requests; then the second one's error is the reason shown.
  if (!models) co_return to_json(not_running(client->base_url(), display(models.error())));

  LocalLlmProbeResult result{.running = true, .models = {}, .base_url = client->base_url(), .error = {}};
  for (auto& model : *models) result.models.push_back(std::move(model.name));
  co_return to_json(result);
}

boost::asio::awaitable<app::CommandOutcome> run_local_llm_list_models(
    boost::asio::any_io_executor executor, std::optional<std::string> base_url) {
  auto client = OllamaClient::create(base_url, std::move(executor));
  if (!client) co_return std::unexpected(std::move(client.error()));
  auto models = co_await client->list_models();
  // There is no record with an error field here, so the failure becomes the command's own error.
  if (!models) co_return std::unexpected(display(models.error()));
  Json names = Json::array();
  for (const auto& model : *models) names.push_back(model.name);
  co_return names;
}

boost::asio::awaitable<app::CommandOutcome> run_local_llm_generate(boost::asio::any_io_executor executor,
                                                                   platform::Clock& clock,
                                                                   std::string model, std::string prompt,
                                                                   std::optional<std::string> base_url) {
  auto client = OllamaClient::create(base_url, std::move(executor));
  if (!client) co_return std::unexpected(std::move(client.error()));

  const auto started = clock.now();
  // Copied before model is moved into the request, because the result needs the name on both paths
  // below.
  std::string requested_model = model;
  auto reply = co_await client->generate(std::move(model), std::move(prompt));
  // Taken before the outcome is examined, so failed generations report their duration too. It
  // covers the whole exchange, including reading and decoding the body.
  const std::uint64_t duration_ms = whole_milliseconds(clock.now() - started);

  LocalLlmGenerateResult result;
  result.duration_ms = duration_ms;
  if (reply) {
    result.response = std::move(reply->response);
    // The server's name for the model wins; the requested name fills in when the reply has none.
    result.model = reply->model ? std::move(*reply->model) : std::move(requested_model);
    result.done = reply->done;
  } else {
    result.model = std::move(requested_model);
    // done stays false and response empty on this path; the command itself still succeeds, and the
    // caller learns of the failure from these fields.
    result.fallback_to_cloud = true;
    result.error = generate_error_text(reply.error());
  }
  co_return to_json(result);
}

}  // namespace loomi::runtimes::ollama
