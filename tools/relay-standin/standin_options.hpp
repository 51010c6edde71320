#pragma once

// The stand-in's command line: where it listens, where its replies come from, and the ways it
// can be told to misbehave for tests.

#include <chrono>
#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace standin {

inline constexpr std::uint16_t default_port = 47820;
inline constexpr std::chrono::milliseconds default_idle_timeout{30'000};
inline constexpr std::string_view default_ollama_url = "http://127.0.0.1:11434";

struct Options {
  std::uint16_t port = default_port;     // 0: any free port, printed at start
  std::optional<std::string> model;      // the Ollama model; the first listed when absent
  bool use_ollama = true;
  std::string ollama_url{default_ollama_url};  // only ever http on a loopback address
  // A connection closes when a request (or the next one) has not arrived in full this long
  // after the connection became idle, or an answer could not be written in that time.
  std::chrono::milliseconds idle_timeout = default_idle_timeout;
  std::optional<int> fixed_status;       // every relay request answers this status
  std::chrono::milliseconds delay{0};    // before every answer
  // The demonstration reply written this many times: a long reply streams for seconds, long
  // enough for a test to act while it is still arriving.
  unsigned reply_repeat = 1;
  std::optional<std::string> empty_response_error;  // chat: empty "response" with this "error"
  bool invalid_json = false;             // chat and concierge: a 200 body that is not JSON
  // Chat answers these first, in order, one per request (--replies FILE, scripted_replies.hpp).
  std::vector<std::string> scripted_replies;
  bool help = false;
};

std::expected<Options, std::string> parse_options(const std::vector<std::string>& arguments);
std::string usage_text();

}  // namespace standin
