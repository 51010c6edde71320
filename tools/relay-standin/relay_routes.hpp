#pragma once

// What the stand-in answers on the relay's paths, below "/production":
//   POST /v2/validate-key    200 for a key of the accepted shape, 401 with a JSON error otherwise
//   POST /v2/chat            a scripted reply while any is left, else one from Ollama or the
//                            demonstration reply; with usage and credits
//   POST /v2/setup-concierge a list of setup steps
// plus CORS pre-flight answers, since the page calls the concierge from the web view. Bodies are
// parsed with a cap on nesting (400 deeper than 64 levels), and what is sent on or answered is
// built from the fields used, never copied from the request.

#include <boost/asio/any_io_executor.hpp>
#include <boost/asio/awaitable.hpp>
#include <optional>
#include <string>
#include <string_view>

#include "standin_options.hpp"

namespace standin {

inline constexpr std::string_view base_path = "/production";
// The two forms of relay keys: a live-key prefix and a product-name prefix, as the page shows
// them (both from contract/relay_keys.json).
inline constexpr std::string_view live_key_prefix = STANDIN_LIVE_KEY_PREFIX;
inline constexpr std::string_view product_key_prefix = STANDIN_PRODUCT_KEY_PREFIX;
inline constexpr double starting_credits = 100.0;
inline constexpr double cost_per_chat = 0.25;

// A prefix followed by 8 or more letters, digits, "_" or "-".
bool has_key_shape(std::string_view key);

struct RouteRequest {
  std::string method;
  std::string target;
  std::optional<std::string> api_key;  // the X-Api-Key header
  std::string body;
};

struct RouteReply {
  int status = 200;
  std::string body;
  std::string content_type = "application/json";
};

// An answer with the body {"error": message}, the shape of every refusal.
RouteReply error_reply(int status, std::string message);

class RelayRoutes {
 public:
  RelayRoutes(Options options, boost::asio::any_io_executor executor)
      : options_(std::move(options)), executor_(std::move(executor)) {}

  boost::asio::awaitable<RouteReply> handle(RouteRequest request);

 private:
  boost::asio::awaitable<RouteReply> chat(const RouteRequest& request);

  Options options_;
  boost::asio::any_io_executor executor_;
  double remaining_credits_ = starting_credits;
  std::size_t scripted_replies_given_ = 0;
};

}  // namespace standin
