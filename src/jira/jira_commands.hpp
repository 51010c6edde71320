#pragma once

// Registers `jira_http`: the page's one way to reach a Jira site. The page's own same-origin
// rules keep it from reading a Jira Cloud reply itself, so it hands each request it built to the
// core, which checks it (see jira_request_rules.hpp), sends it with the one HTTP client and
// answers {"status", "statusText", "body"}. A reply of any status is an answer; only a refused
// request or a failed exchange (no connection, no answer in time, a reply past the cap) fails.

#include <chrono>
#include <cstddef>

namespace loomi::app {
class CommandRegistry;
}

namespace loomi::jira {

struct JiraHttpLimits {
  // For the whole exchange, redirects included.
  std::chrono::milliseconds timeout{std::chrono::seconds(30)};
  // A project list with its issue types is the largest reply the page asks for, well below this.
  std::size_t max_reply_bytes = 8 * 1024 * 1024;
};

void register_jira_commands(app::CommandRegistry& registry, JiraHttpLimits limits = {});

}  // namespace loomi::jira
