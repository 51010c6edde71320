/*
 * Gives undecodable reply bodies one common prefix before the specific reason.
 */
#include "runtimes/local_server_reply.hpp"

namespace loomi::runtimes {

std::string decoding_failure_text(std::string_view why) {
  return "error decoding response body: " + std::string(why);
}

}  // namespace loomi::runtimes
