// The page's idea of the browser language, from the desktop's locale names.

#include <gtest/gtest.h>

#include "platform/browser_language.hpp"

namespace loomi::platform {
namespace {

TEST(BrowserLanguage, FromLocaleNames) {
  const std::vector<std::pair<std::vector<std::string_view>, std::string>> cases = {
      {{"de_DE.UTF-8", "de_DE", "de", "C"}, "de-DE"},
      {{"pt_BR@euro", "pt_BR", "pt"}, "pt-BR"},
      {{"zh_TW.UTF-8"}, "zh-TW"},
      {{"fil"}, "fil"},
      {{"C.UTF-8", "C"}, "en-US"},
      {{"POSIX"}, "en-US"},
      {{"C", "fr_FR"}, "fr-FR"},
      {{}, "en-US"},
      {{"x"}, "en-US"},
  };
  for (const auto& [names, expected] : cases) EXPECT_EQ(browser_language(names), expected) << expected;
}

}  // namespace
}  // namespace loomi::platform
