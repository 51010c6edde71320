// Where a web view may go.

#include <gtest/gtest.h>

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

}  // namespace
}  // namespace loomi::platform
