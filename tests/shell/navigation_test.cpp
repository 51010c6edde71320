// Where a web view may go, and which windows may hand links to the operating system.

#include <gtest/gtest.h>

#include "platform/link_opener.hpp"
#include "platform/navigation.hpp"

namespace loomi::platform {
namespace {

TEST(Navigation, OwnPagesStayOutsideLinksLeaveTheRestIsRefused) {
  using enum NavigationVerdict;
  const std::vector<std::pair<std::string, NavigationVerdict>> cases = {
      {"loomi://localhost/index.html", stay_in_view},
      {"loomi://localhost/companion.html#x", stay_in_view},
      {"loomi://localhost", stay_in_view},
      {"loomi://localhost.evil.example/index.html", refuse},
      {"loomi://other/index.html", refuse},
      {"https://example.com/docs", open_externally},
      {"HTTP://EXAMPLE.COM", open_externally},
      {"mailto:someone@example.com", open_externally},
      {"tel:+15550100", open_externally},
      {"file:///etc/passwd", refuse},
      {"javascript:alert(1)", refuse},
      {"data:text/html,<p>x</p>", refuse},
      {"about:blank", refuse},
      {"ftp://example.com/", refuse},
      {"", refuse},
      {"not a url", refuse},
  };
  for (const auto& [uri, verdict] : cases) EXPECT_EQ(judge_navigation(uri), verdict) << uri;
}

TEST(Navigation, OnlyTheMainWindowMayUseTheOpener) {
  EXPECT_TRUE(window_may_use_opener("main"));
  EXPECT_FALSE(window_may_use_opener("companion"));
  EXPECT_FALSE(window_may_use_opener("Main"));
}

}  // namespace
}  // namespace loomi::platform
