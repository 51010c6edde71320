#pragma once

// The setup concierge: a short plan for getting a local Ollama model working, built from what
// the page reports (platform, architecture, whether Ollama answers, its base URL, the last
// error). Each step has a title, an explanation and an action: "shell" with a command, or
// "info".

#include <nlohmann/json.hpp>

namespace standin {

nlohmann::ordered_json concierge_steps(const nlohmann::json& request);

}  // namespace standin
