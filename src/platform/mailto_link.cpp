/*
 * Copies a mailto URL piece by piece: the recipient part up to the first '?', then the
 * '&'-separated fields, kept or dropped by their lower-cased names. Values are neither decoded nor
 * encoded, except that '?' becomes %3F.
 */
#include "platform/mailto_link.hpp"

#include <algorithm>
#include <array>

#include "loomi/text/ascii.hpp"

namespace loomi::platform {

namespace {

constexpr std::string_view mailto_scheme = "mailto:";
constexpr std::array<std::string_view, 4> kept_fields = {"subject", "body", "cc", "bcc"};

// A second '?' inside a value could be read by a mail program as the start of more fields.
std::string with_question_marks_escaped(std::string_view value) {
  std::string escaped;
  for (char c : value) {
    if (c == '?') {
      escaped += "%3F";
    } else {
      escaped += c;
    }
  }
  return escaped;
}

}  // namespace

std::string link_for_the_system(std::string_view url) {
  if (url.size() < mailto_scheme.size() ||
      text::to_lower_ascii(url.substr(0, mailto_scheme.size())) != mailto_scheme) {
    return std::string(url);
  }
  // The matched scheme holds no '#', so the subtraction cannot wrap; without a '#', npos minus 7
  // is still far past the end and substr clamps it.
  const std::string_view rest = url.substr(mailto_scheme.size(), url.find('#') - mailto_scheme.size());
  const auto question = rest.find('?');
  std::string rebuilt = std::string(mailto_scheme) + std::string(rest.substr(0, question));
  if (question == std::string_view::npos) return rebuilt;

  std::string_view fields = rest.substr(question + 1);
  char separator = '?';
  while (!fields.empty()) {
    const auto amp = fields.find('&');
    const std::string_view field = fields.substr(0, amp);
    fields = amp == std::string_view::npos ? std::string_view() : fields.substr(amp + 1);
    const auto equals = field.find('=');
    if (equals == std::string_view::npos) continue;
    const std::string name = text::to_lower_ascii(field.substr(0, equals));
    if (std::ranges::find(kept_fields, name) == kept_fields.end()) continue;
    // The separator changes only after a field is kept, so mailto:ann?attach=x&Subject=Hi becomes
    // mailto:ann?subject=Hi, with '?' still before the first survivor.
    rebuilt += separator;
    rebuilt += name + "=" + with_question_marks_escaped(field.substr(equals + 1));
    separator = '&';
  }
  return rebuilt;
}

}  // namespace loomi::platform
