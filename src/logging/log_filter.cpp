/*
 * Turns a comma-separated directive string into a list of targets and levels, then answers which
 * level is the lowest written for a target. Parsing is all or nothing: one bad piece rejects the
 * whole string, and from_setting then falls back to the default directives. enabled rests on
 * threshold, which scans the list on each call.
 */
#include "logging/log_filter.hpp"

#include <algorithm>
#include <cctype>

#include "loomi/text/ascii.hpp"

namespace loomi::logging {

namespace {

bool valid_target(std::string_view target) {
  return !target.empty() && std::ranges::all_of(target, [](char c) {
    // The cast matters: isalnum is undefined for a negative char, which a byte above 127 can be.
    return std::isalnum(static_cast<unsigned char>(c)) || c == '_' || c == ':' || c == '-' || c == '.';
  });
}

// "quorvex_loomi" covers itself and "quorvex_loomi::anything", not "quorvex_loomix".
bool covers(std::string_view directive_target, std::string_view target) {
  if (!target.starts_with(directive_target)) return false;
  const auto rest = target.substr(directive_target.size());
  return rest.empty() || rest.starts_with("::");
}

}  // namespace

std::optional<Level> parse_level(std::string_view text) {
  const std::string lower = text::to_lower_ascii(text);
  if (lower == "trace") return Level::trace;
  if (lower == "debug") return Level::debug;
  if (lower == "info") return Level::info;
  if (lower == "warn" || lower == "warning") return Level::warn;
  if (lower == "error") return Level::error;
  if (lower == "off") return Level::off;
  return std::nullopt;
}

std::optional<LogFilter> LogFilter::parse(std::string_view directives) {
  LogFilter filter;
  while (true) {
    const auto comma = directives.find(',');
    const auto piece = text::trim_ascii_whitespace(directives.substr(0, comma));
    if (!piece.empty()) {
      const auto equals = piece.find('=');
      if (equals == std::string_view::npos) {
        // Tried as a level first, so "warn" sets the level for every target, while "relay" becomes
        // a target at trace.
        if (auto level = parse_level(piece)) {
          filter.directives_.push_back({std::nullopt, *level});
        } else if (valid_target(piece)) {
          filter.directives_.push_back({std::string(piece), Level::trace});
        } else {
          return std::nullopt;
        }
      } else {
        const auto target = text::trim_ascii_whitespace(piece.substr(0, equals));
        const auto level = parse_level(text::trim_ascii_whitespace(piece.substr(equals + 1)));
        if (!valid_target(target) || !level) return std::nullopt;
        filter.directives_.push_back({std::string(target), *level});
      }
    }
    if (comma == std::string_view::npos) break;
    directives.remove_prefix(comma + 1);
  }
  // Blank pieces are skipped above, so a string such as " , " gets here with nothing collected and
  // yields no filter.
  if (filter.directives_.empty()) return std::nullopt;
  return filter;
}

LogFilter LogFilter::from_setting(std::optional<std::string_view> value) {
  if (value) {
    if (auto filter = parse(*value)) return *filter;
  }
  // Dereferenced unchecked, so default_directives must stay parsable.
  return *parse(default_directives);
}

Level LogFilter::threshold(std::string_view target) const {
  const Directive* best = nullptr;
  std::size_t best_length = 0;
  for (const auto& directive : directives_) {
    if (!directive.target) {
      if (best == nullptr) best = &directive;  // catch-all, beaten by any target that matches
      continue;
    }
    // The longest covering target wins, and a repeated target takes its later level. With
    // "a=info,a::b=debug", "a::b::c" gets debug and "a::x" gets info.
    if (covers(*directive.target, target) &&
        (best == nullptr || !best->target || directive.target->size() >= best_length)) {
      best = &directive;
      best_length = directive.target->size();
    }
  }
  return best == nullptr ? Level::off : best->level;
}

bool LogFilter::enabled(std::string_view target, Level level) const {
  const Level threshold_level = threshold(target);
  // Relies on Level being declared from trace up to off. The separate test keeps a record passed
  // with Level::off from satisfying off >= off.
  return threshold_level != Level::off && level >= threshold_level;
}

}  // namespace loomi::logging
