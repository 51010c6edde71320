#pragma once

// The Ollama commands. `local_llm_probe` and `local_llm_generate` report every failure of the
// server or the network inside their results and fail only when no client can be built;
// `local_llm_list_models` fails with the error's display text.

#include <boost/asio/any_io_executor.hpp>
#include <boost/asio/awaitable.hpp>
#include <optional>
#include <string>
#include <string_view>

#include "app/command_registry.hpp"
#include "platform/clock.hpp"

namespace loomi::runtimes::ollama {

inline constexpr std::string_view not_running_text = "Ollama is not running at the specified address";
// The page shows it as it is, placeholder and all, as the command to run.
inline constexpr std::string_view model_not_found_text =
    "model not found \u2014 pull it first with `ollama pull <name>`";

boost::asio::awaitable<app::CommandOutcome> run_local_llm_probe(boost::asio::any_io_executor executor,
                                                                std::optional<std::string> base_url);
boost::asio::awaitable<app::CommandOutcome> run_local_llm_list_models(
    boost::asio::any_io_executor executor, std::optional<std::string> base_url);
// The duration is read on `clock` from just after the client is built until the outcome is
// known; `clock` must outlive the call.
boost::asio::awaitable<app::CommandOutcome> run_local_llm_generate(boost::asio::any_io_executor executor,
                                                                   platform::Clock& clock,
                                                                   std::string model, std::string prompt,
                                                                   std::optional<std::string> base_url);

}  // namespace loomi::runtimes::ollama
