// The Content-Security-Policy of our documents, and the origins start-up may add to it.

#include "platform/content_policy.hpp"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

namespace loomi::platform {
namespace {

// Each directive by name, its sources as written.
std::map<std::string, std::string> directives(const std::string& policy) {
  std::map<std::string, std::string> found;
  std::size_t start = 0;
  while (start < policy.size()) {
    auto end = policy.find(';', start);
    if (end == std::string::npos) end = policy.size();
    std::string directive = policy.substr(start, end - start);
    directive.erase(0, directive.find_first_not_of(' '));
    const auto space = directive.find(' ');
    EXPECT_TRUE(found.emplace(directive.substr(0, space), space == std::string::npos ? "" : directive.substr(space + 1)).second)
        << "twice: " << directive;
    start = end + 1;
  }
  return found;
}

TEST(ContentPolicy, RunsOnlyOurOwnScriptsAndEmbedsNothing) {
  const std::vector<std::string> origins{"https://api.github.com", "http://127.0.0.1:47820"};
  const auto policy = directives(page_content_policy(origins));
  const std::map<std::string, std::string> expected{
      {"default-src", "'self'"},
      {"script-src", "'self'"},
      {"object-src", "'none'"},
      {"frame-src", "'none'"},
      {"child-src", "'none'"},
      {"base-uri", "'none'"},
      {"form-action", "'none'"},
      {"style-src-elem", "'self'"},
      {"media-src", "'none'"},
      {"img-src", "'self' data:"},
      {"connect-src", "'self' https://api.github.com http://127.0.0.1:47820"},
  };
  for (const auto& [name, sources] : expected) {
    ASSERT_TRUE(policy.contains(name)) << name;
    EXPECT_EQ(policy.at(name), sources) << name;
  }
  // Style attributes (React's) are the one allowance.
  EXPECT_EQ(policy.at("style-src"), "'self' 'unsafe-inline'");
}

TEST(ContentPolicy, WebOriginKeepsSchemeHostAndPortOnly) {
  const std::vector<std::pair<std::string, std::optional<std::string>>> cases{
      {"https://api.quorvex.ai/production", "https://api.quorvex.ai"},
      {"http://127.0.0.1:47820/production?x=1", "http://127.0.0.1:47820"},
      {"HTTP://LocalHost:9/", "http://localhost:9"},
      {"https://[::1]:8443#top", "https://[::1]:8443"},
      {"https://user:secret@relay.example/", std::nullopt},
      {"https://", std::nullopt},
      {"https://relay.example 'unsafe-eval'", std::nullopt},
      {"https://relay.example;script-src", std::nullopt},
      {"javascript:alert(1)", std::nullopt},
      {"loomi://localhost/index.html", std::nullopt},
      {"", std::nullopt},
  };
  for (const auto& [url, origin] : cases) EXPECT_EQ(web_origin(url), origin) << url;
}

}  // namespace
}  // namespace loomi::platform
