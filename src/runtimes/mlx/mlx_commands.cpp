/*
 * Runs the MLX probe as two requests in sequence, a health check and then the model list, and
 * folds server failures into the result record. The reported base URL is the client's, with the
 * default filled in and trailing slashes removed.
 */
#include "runtimes/mlx/mlx_commands.hpp"

#include "runtimes/local_llm_probe_result.hpp"
#include "runtimes/mlx/mlx_client.hpp"

namespace loomi::runtimes::mlx {

boost::asio::awaitable<app::CommandOutcome> run_local_mlx_probe(boost::asio::any_io_executor executor,
                                                                std::optional<std::string> base_url) {
  auto client = MlxClient::create(base_url, std::move(executor));
  if (!client) co_return std::unexpected(std::move(client.error()));

  // Why the health check failed is not the user's concern: the server is not there.
  auto healthy = co_await client->health_check();
  // The first test catches a request without an answer, the second an answer outside 2xx; both
  // give the same text.
  if (!healthy || !*healthy) {
    co_return to_json(not_running(client->base_url(), std::string(not_running_text)));
  }
  auto models = co_await client->list_models();
  if (!models) co_return to_json(not_running(client->base_url(), display(models.error())));

  LocalLlmProbeResult result{.running = true, .models = {}, .base_url = client->base_url(), .error = {}};
  for (auto& model : *models) result.models.push_back(std::move(model.id));
  co_return to_json(result);
}

}  // namespace loomi::runtimes::mlx
