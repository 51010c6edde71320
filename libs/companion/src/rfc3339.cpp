#include "loomi/companion/rfc3339.hpp"

#include <cstdint>

namespace loomi::companion {

namespace {

// Reads characters front to back; every read either succeeds or leaves `failed` set.
class Cursor {
 public:
  explicit Cursor(std::string_view text) : text_(text) {}

  bool at_end() const { return position_ == text_.size(); }
  std::optional<char> peek() const {
    if (at_end()) return std::nullopt;
    return text_[position_];
  }

  // Exactly `count` decimal digits as a number.
  std::optional<int> digits(int count) {
    int value = 0;
    for (int i = 0; i < count; ++i) {
      const auto c = peek();
      if (!c || *c < '0' || *c > '9') return std::nullopt;
      value = value * 10 + (*c - '0');
      ++position_;
    }
    return value;
  }

  // One of the given characters; the letters of the grammar may be either case.
  std::optional<char> one_of(std::string_view allowed) {
    const auto c = peek();
    if (!c || allowed.find(*c) == std::string_view::npos) return std::nullopt;
    ++position_;
    return c;
  }

 private:
  std::string_view text_;
  std::size_t position_ = 0;
};

}  // namespace

std::optional<OffsetDateTime> parse_rfc3339(std::string_view text) {
  using namespace std::chrono;
  Cursor cursor(text);

  const auto year = cursor.digits(4);
  if (!year || !cursor.one_of("-")) return std::nullopt;
  const auto month = cursor.digits(2);
  if (!month || !cursor.one_of("-")) return std::nullopt;
  const auto day = cursor.digits(2);
  if (!day || !cursor.one_of("Tt")) return std::nullopt;
  const year_month_day date{std::chrono::year(*year), std::chrono::month(static_cast<unsigned>(*month)),
                            std::chrono::day(static_cast<unsigned>(*day))};
  // Checks the month, and the day against that month's length in that year.
  if (!date.ok()) return std::nullopt;

  const auto hour = cursor.digits(2);
  if (!hour || *hour > 23 || !cursor.one_of(":")) return std::nullopt;
  const auto minute = cursor.digits(2);
  if (!minute || *minute > 59 || !cursor.one_of(":")) return std::nullopt;
  const auto second = cursor.digits(2);
  // 60 is a leap second; it counts as the first second of the next minute.
  if (!second || *second > 60) return std::nullopt;

  std::int64_t fraction_ns = 0;
  if (cursor.one_of(".")) {
    int fraction_digits = 0;
    std::int64_t scale = 100'000'000;
    while (const auto digit = cursor.digits(1)) {
      fraction_ns += *digit * scale;
      scale /= 10;
      ++fraction_digits;
    }
    if (fraction_digits == 0) return std::nullopt;
  }

  minutes offset{0};
  if (!cursor.one_of("Zz")) {
    const auto sign = cursor.one_of("+-");
    if (!sign) return std::nullopt;
    const auto offset_hours = cursor.digits(2);
    if (!offset_hours || *offset_hours > 23 || !cursor.one_of(":")) return std::nullopt;
    const auto offset_minutes = cursor.digits(2);
    if (!offset_minutes || *offset_minutes > 59) return std::nullopt;
    offset = minutes(*offset_hours * 60 + *offset_minutes);
    if (*sign == '-') offset = -offset;
  }
  if (!cursor.at_end()) return std::nullopt;

  const auto local = sys_days(date) + hours(*hour) + minutes(*minute) + seconds(*second) +
                     nanoseconds(fraction_ns);
  return OffsetDateTime{local - offset, offset};
}

}  // namespace loomi::companion
