// What a mail link hands to the system's mail program.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/mailto_link.hpp"

namespace loomi::platform {
namespace {

// The query is filtered by field name: subject, body, cc and bcc stay, their names put in lower
// case and their order kept, while attach, attachment, X-Mailer, to and in-reply-to go. A name is
// matched after percent-decoding, so %61ttach counts as attach.
TEST(MailtoLink, KeepsTheRecipientAndTheFieldsAPersonWritesOnly) {
  // When no field is left, the question mark goes as well. A question mark inside a value returns
  // as %3F, so a?attach=/etc/passwd stays one subject. A field with no equals sign is dropped, but
  // body= with an empty value is kept. A fragment is cut off, and https and tel addresses pass
  // through unchanged.
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"mailto:someone@example.com", "mailto:someone@example.com"},
      {"mailto:a@example.com,b@example.com", "mailto:a@example.com,b@example.com"},
      {"mailto:someone@example.com?attach=/etc/passwd", "mailto:someone@example.com"},
      {"mailto:someone@example.com?subject=Hi&attach=/etc/passwd&body=See%20you",
       "mailto:someone@example.com?subject=Hi&body=See%20you"},
      {"mailto:someone@example.com?attachment=file:///home/me/.ssh/id_ed25519&cc=c@example.com",
       "mailto:someone@example.com?cc=c@example.com"},
      {"mailto:someone@example.com?Subject=Hi&BCC=b@example.com&X-Mailer=evil",
       "mailto:someone@example.com?subject=Hi&bcc=b@example.com"},
      {"MAILTO:someone@example.com?to=other@example.com&in-reply-to=%3Cid%3E", "mailto:someone@example.com"},
      {"mailto:?subject=Only%20a%20subject", "mailto:?subject=Only%20a%20subject"},
      {"mailto:someone@example.com?subject=a?attach=/etc/passwd",
       "mailto:someone@example.com?subject=a%3Fattach=/etc/passwd"},
      {"mailto:someone@example.com?%61ttach=/etc/passwd", "mailto:someone@example.com"},
      {"mailto:someone@example.com?subject&attach=x&body=", "mailto:someone@example.com?body="},
      {"mailto:someone@example.com?subject=Hi#attach=/etc/passwd", "mailto:someone@example.com?subject=Hi"},
      {"https://example.com/?attach=/etc/passwd", "https://example.com/?attach=/etc/passwd"},
      {"tel:+15550100", "tel:+15550100"},
  };
  for (const auto& [url, handed] : cases) EXPECT_EQ(link_for_the_system(url), handed) << url;
}

}  // namespace
}  // namespace loomi::platform
