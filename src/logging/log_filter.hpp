#pragma once

// Which log records are written, by target and level. Directives are separated by commas; each
// is `LEVEL` (every target) or `TARGET=LEVEL` (that target and everything below it, as in
// "quorvex_loomi" covering "quorvex_loomi::relay"). The most specific matching directive decides;
// a record no directive matches is dropped.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace loomi::logging {

enum class Level { trace, debug, info, warn, error, off };

inline constexpr std::string_view default_directives = "quorvex_loomi=info";
inline constexpr std::string_view filter_variable = "QUORVEX_LOG";

class LogFilter {
 public:
  // Nothing when any directive cannot be parsed.
  static std::optional<LogFilter> parse(std::string_view directives);
  // The filter from the variable's value, or the default when unset or unparsable.
  static LogFilter from_setting(std::optional<std::string_view> value);

  // The lowest level written for `target`; `off` when nothing is.
  Level threshold(std::string_view target) const;
  bool enabled(std::string_view target, Level level) const;

 private:
  struct Directive {
    std::optional<std::string> target;  // nothing: every target
    Level level;
  };
  std::vector<Directive> directives_;
};

std::optional<Level> parse_level(std::string_view text);

}  // namespace loomi::logging
