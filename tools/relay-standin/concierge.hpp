#pragma once

// The setup concierge: a short plan for getting a local Ollama model working, built from what
// the page reports (platform, architecture, whether Ollama answers, its base URL, the last
// error). Each step has a title, an explanation and an action: "shell" with a command, or
// "info".

#include "loomi/json/json.hpp"

namespace standin {

// `request`: the parsed body; only the fields named above are read.
loomi::Json concierge_steps(const loomi::Json& request);

}  // namespace standin
