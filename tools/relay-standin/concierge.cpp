/*
 * Builds the setup plan as a JSON object whose "steps" array lists the steps in the order the user
 * should take them. Small readers take the request's fields and fall back to a default when one is
 * missing or of the wrong type; small builders make each step and its action. The steps for the
 * last error, the installation and the server start depend on those fields, while the download and
 * the connection check are in every plan, so the list is never empty.
 */
#include "concierge.hpp"

#include <string>

namespace standin {

namespace {

using Steps = loomi::Json;

std::string text_field(const loomi::Json& request, const char* key, std::string fallback) {
  const auto it = request.find(key);
  return it != request.end() && it->is_string() ? it->get<std::string>() : fallback;
}

// A missing field, or a non-boolean such as "true" or 1, reads as false, so the plan then includes
// the matching step instead of leaving it out.
bool flag_field(const loomi::Json& request, const char* key) {
  const auto it = request.find(key);
  return it != request.end() && it->is_boolean() && it->get<bool>();
}

Steps step(std::string title, std::string explanation, Steps action) {
  Steps out = Steps::object();
  out["title"] = std::move(title);
  out["explanation"] = std::move(explanation);
  out["action"] = std::move(action);
  return out;
}

Steps shell(std::string command) {
  Steps action = Steps::object();
  action["type"] = "shell";
  action["command"] = std::move(command);
  return action;
}

Steps info() {
  Steps action = Steps::object();
  action["type"] = "info";
  return action;
}

}  // namespace

Steps concierge_steps(const loomi::Json& request) {
  const std::string platform = text_field(request, "platform", "");
  const std::string arch = text_field(request, "arch", "x64");
  const std::string base_url = text_field(request, "local_llm_base_url", "http://127.0.0.1:11434");
  const bool installed = flag_field(request, "ollama_installed");
  const auto ports = request.find("ports_reachable");
  // The type is tested before flag_field looks inside, so a "ports_reachable" that is a list or a
  // string just counts as not reachable.
  const bool reachable = ports != request.end() && ports->is_object() && flag_field(*ports, "ollama");
  // The search is case-sensitive: "MacIntel" matches and gets the brew command, while "Linux" or a
  // missing platform gets the curl one.
  const bool mac = platform.find("Mac") != std::string::npos;

  Steps steps = Steps::array();
  if (request.contains("last_error") && request["last_error"].is_string()) {
    steps.push_back(step("Look at the last error",
                         "The last check of " + base_url + " failed with: " + request["last_error"].get<std::string>() +
                             ". The next steps deal with the usual causes.",
                         info()));
  }
  if (!installed) {
    steps.push_back(step("Install Ollama",
                         "Ollama runs language models on this computer (" + arch + ", " +
                             (mac ? "macOS" : "this system") + ").",
                         shell(mac ? "brew install ollama" : "curl -fsSL https://ollama.com/install.sh | sh")));
  }
  if (!reachable) {
    steps.push_back(step("Start the Ollama server",
                         "The application expects Ollama at " + base_url + ". Start the server and leave it running.",
                         shell("ollama serve")));
  }
  steps.push_back(step("Download a model",
                       std::string("A small model is enough to begin with") +
                           (arch == "arm64" ? "; Apple silicon runs it comfortably." : "."),
                       shell("ollama pull llama3.2")));
  steps.push_back(step("Check the connection",
                       "Press \"Check connection\" in the settings; the model should appear in the list.", info()));

  Steps answer = Steps::object();
  answer["steps"] = std::move(steps);
  return answer;
}

}  // namespace standin
