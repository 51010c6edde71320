/*
 * Registers the command that logs a page's message as a warning or an error, after page_log_line
 * has shortened and escaped it. Any other level is answered with an error and nothing is logged.
 */
#include "startup/page_log_command.hpp"

#include <fmt/format.h>

#include "app/echoed_text.hpp"
#include "logging/logging.hpp"
#include "loomi/text/utf8_text.hpp"

namespace loomi::startup {

namespace {

const auto& log() {
  static const auto logger = logging::logger("quorvex_loomi::page");
  return logger;
}

}  // namespace

std::string page_log_line(std::string_view message) {
  // Cut before escaping, so the limit counts the message's own bytes: 4096 line breaks are all
  // kept and become 8192 characters.
  const auto kept = text::prefix_at_char_boundary(message, page_log_message_limit);
  std::string line;
  line.reserve(kept.size());
  for (const char c : kept) {
    // Plain char may be signed; without the cast, UTF-8 bytes from 0x80 up could be negative, pass
    // the `< 0x20` test and be escaped.
    const auto byte = static_cast<unsigned char>(c);
    if (c == '\n') {
      line += "\\n";
    } else if (c == '\r') {
      line += "\\r";
    } else if (c == '\t') {
      line += "\\t";
    } else if (byte < 0x20 || byte == 0x7F) {
      line += fmt::format("\\x{:02x}", byte);
    } else {
      line += c;
    }
  }
  // Gives the size before the cut: 5000 ASCII bytes keep 4096 and end with "(5000 bytes in all)".
  if (kept.size() < message.size()) line += fmt::format(" … ({} bytes in all)", message.size());
  return line;
}

void register_page_log_command(app::CommandRegistry& registry) {
  registry.add_sync<std::string, std::string>(
      "page_log", {"level", "message"},
      [](const app::CommandContext&, const std::string& level, const std::string& message) -> app::CommandOutcome {
        if (level == "warn") {
          // The text goes in as an argument, so braces in it are not read as format fields.
          log()->warn("{}", page_log_line(message));
        } else if (level == "error") {
          log()->error("{}", page_log_line(message));
        } else {
          return std::unexpected(fmt::format("unknown page log level: {} (warn or error)", app::echoed_text(level)));
        }
        return Json(nullptr);
      });
}

}  // namespace loomi::startup
