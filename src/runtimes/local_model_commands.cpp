/*
 * Binds command names and their JSON argument names to the coroutines that do the work. The small
 * functions ahead of the registration adapt the registry's calling form, taking the executor out
 * of the context and moving the arguments on. Only generation needs a clock, so that command alone
 * is a lambda carrying one.
 */
#include "runtimes/local_model_commands.hpp"

#include "app/command_registry.hpp"
#include "platform/clock.hpp"
#include "runtimes/installer/install_commands.hpp"
#include "runtimes/mlx/mlx_commands.hpp"
#include "runtimes/ollama/ollama_commands.hpp"

namespace loomi::runtimes {

namespace {

using BaseUrl = std::optional<std::string>;

// Not a coroutine either: it returns the awaitable of the inner call, which receives the URL by
// value.
boost::asio::awaitable<app::CommandOutcome> local_llm_probe(app::CommandContext context, BaseUrl base_url) {
  return ollama::run_local_llm_probe(context.executor, std::move(base_url));
}

boost::asio::awaitable<app::CommandOutcome> local_llm_list_models(app::CommandContext context,
                                                                  BaseUrl base_url) {
  return ollama::run_local_llm_list_models(context.executor, std::move(base_url));
}

boost::asio::awaitable<app::CommandOutcome> local_mlx_probe(app::CommandContext context, BaseUrl base_url) {
  return mlx::run_local_mlx_probe(context.executor, std::move(base_url));
}

// The one real clock these commands share; it holds no state.
platform::Clock& steady_clock() {
  // Created on first use and kept until the program exits, so the address captured at registration
  // stays valid after the registering call returns.
  static platform::SteadyClock clock;
  return clock;
}

}  // namespace

void register_local_model_commands(app::CommandRegistry& registry) {
  register_local_model_commands(registry, steady_clock());
}

void register_local_model_commands(app::CommandRegistry& registry, platform::Clock& clock) {
  // The names in braces match the handler's parameters after the context, by position; keep both
  // in the same order.
  registry.add_async<BaseUrl>("local_llm_probe", {"baseUrl"}, local_llm_probe);
  registry.add_async<BaseUrl>("local_llm_list_models", {"baseUrl"}, local_llm_list_models);
  // Not a coroutine itself: it hands the clock on to one, so the capture need not outlive it.
  registry.add_async<std::string, std::string, BaseUrl>(
      "local_llm_generate", {"model", "prompt", "baseUrl"},
      [clock = &clock](app::CommandContext context, std::string model, std::string prompt,
                       BaseUrl base_url) {
        // The clock goes on by reference, so it must also outlive a generation still in progress.
        return ollama::run_local_llm_generate(context.executor, *clock, std::move(model),
                                              std::move(prompt), std::move(base_url));
      });
  registry.add_async<BaseUrl>("local_mlx_probe", {"baseUrl"}, local_mlx_probe);
  installer::register_install_commands(registry, installer::configured_script_source());
}

}  // namespace loomi::runtimes
