/*
 * Turns the argument list into one Options value, or into the text of the first error met, and
 * holds the help text. Arguments are walked from left to right: each is split into a flag and an
 * optional inline value, and the branch for that flag checks the value and stores it. Numbers go
 * through one range-checked parser, which also checks the port in the Ollama URL. The replies file
 * is read during parsing, so a bad file is reported here like a bad option.
 */
#include "standin_options.hpp"

#include <charconv>

#include "scripted_replies.hpp"

namespace standin {

namespace {

// Both bounds are inclusive, and the whole text must be the number. from_chars skips no spaces and
// takes no leading "+", and the stop != end test turns down trailing characters, so "80x" gives
// nullopt even though 80 was read. Empty text and values too large for long long come back as an
// error from from_chars.
std::optional<long long> parse_number(const std::string& text, long long min, long long max) {
  long long value = 0;
  const auto* end = text.data() + text.size();
  const auto [stop, error] = std::from_chars(text.data(), end, value);
  if (error != std::errc{} || stop != end || value < min || value > max) return std::nullopt;
  return value;
}

// "http://127.0.0.1:PORT" or "http://localhost:PORT", a final "/" dropped: the stand-in never
// sends a prompt off the machine.
std::optional<std::string> loopback_url(std::string text) {
  // Only one slash is dropped: a second one, or a path, stays in the port text and makes
  // parse_number fail.
  if (text.ends_with('/')) text.pop_back();
  // The colon belongs to the prefix, so a longer host name that merely begins with "localhost"
  // does not match.
  for (const std::string_view prefix : {"http://127.0.0.1:", "http://localhost:"}) {
    if (!text.starts_with(prefix)) continue;
    const auto port = parse_number(text.substr(prefix.size()), 1, 65535);
    return port ? std::optional(text) : std::nullopt;
  }
  return std::nullopt;
}

}  // namespace

// The key prefixes are joined in by literal concatenation, so both macros must expand to string
// literals. The defaults and ranges are typed out here, so a change to default_port,
// default_idle_timeout, max_body_bytes or the bounds in parse_options has to be repeated in this
// text.
std::string usage_text() {
  return "usage: quorvex-relay-standin [OPTIONS]\n"
         "\n"
         "A local stand-in of the Quorvex relay on 127.0.0.1. It serves POST /production/v2/chat,\n"
         "/production/v2/validate-key and /production/v2/setup-concierge. Chat replies come from a\n"
         "local Ollama server on 127.0.0.1:11434 when one answers, otherwise from a built-in\n"
         "demonstration reply. Keys of the form " STANDIN_LIVE_KEY_PREFIX "... or " STANDIN_PRODUCT_KEY_PREFIX
         "... (8 or more letters,\n"
         "digits, '_' or '-' after the prefix) are valid. One line is logged per request; keys never are.\n"
         "\n"
         "Only callers on this machine are served: a request whose Host is not 127.0.0.1:PORT or\n"
         "localhost:PORT is refused with 421. Browser pages are refused with 403 unless their Origin is\n"
         "the application's own loomi://localhost, the only origin named in cross-origin answers;\n"
         "requests without an Origin (the application's core, curl) pass. Request bodies are capped at\n"
         "1 MiB (413 above) and at 64 levels of JSON nesting (400 deeper). A connection is closed when\n"
         "a request has not arrived in full within the idle time-out; failed accepts (e.g. too many\n"
         "open files) are retried after a pause growing from 100 ms to 1 s, each logged.\n"
         "\n"
         "Options:\n"
         "  --port PORT            listen on this loopback port (default 47820; 0 picks a free one)\n"
         "  --model NAME           Ollama model to use (default: the first one Ollama lists)\n"
         "  --ollama-url URL       where Ollama listens: http://127.0.0.1:PORT or http://localhost:PORT\n"
         "                         (default http://127.0.0.1:11434)\n"
         "  --no-ollama            never ask Ollama; always give the demonstration reply\n"
         "  --status CODE          answer every relay request with this HTTP status (100-599)\n"
         "  --delay-ms MS          wait this long before every answer\n"
         "  --reply-repeat N       write the demonstration reply N times over (1-1000; default 1)\n"
         "  --idle-timeout-ms MS   close a connection whose request has not arrived in full this long\n"
         "                         after it went idle (default 30000)\n"
         "  --empty-response TEXT  chat answers 200 with an empty \"response\" and \"error\": TEXT\n"
         "  --invalid-json         chat and setup-concierge answer 200 with a body that is not JSON\n"
         "  --replies FILE         chat answers the replies of FILE (one JSON string per line) in order,\n"
         "                         one per request, then its usual reply again\n"
         "  --help                 print this text and exit\n";
}

// A flag given twice keeps its last value. Parsing goes on after --help, so a later bad argument
// still yields an error instead of Options with help set.
std::expected<Options, std::string> parse_options(const std::vector<std::string>& arguments) {
  Options options;
  for (std::size_t i = 0; i < arguments.size(); ++i) {
    std::string flag = arguments[i];
    std::optional<std::string> inline_value;
    // The split is at the first "=", so "--empty-response=a=b" gives the value "a=b". The value is
    // copied out before resize cuts it off the flag.
    if (const auto equals = flag.find('='); flag.starts_with("--") && equals != std::string::npos) {
      inline_value = flag.substr(equals + 1);
      flag.resize(equals);
    }
    // Call this at most once per flag: without an inline value it moves i on to the next argument,
    // which the loop then does not see as a flag. That argument is taken as it stands, even when
    // it starts with "--".
    const auto value = [&]() -> std::expected<std::string, std::string> {
      if (inline_value) return *inline_value;
      if (i + 1 >= arguments.size()) return std::unexpected(flag + " needs a value");
      return arguments[++i];
    };
    const auto takes_no_value = [&]() -> std::expected<void, std::string> {
      if (inline_value) return std::unexpected(flag + " takes no value");
      return {};
    };

    if (flag == "--help" || flag == "-h") {
      options.help = true;
    } else if (flag == "--no-ollama" || flag == "--invalid-json") {
      if (auto ok = takes_no_value(); !ok) return std::unexpected(ok.error());
      if (flag == "--no-ollama") options.use_ollama = false;
      if (flag == "--invalid-json") options.invalid_json = true;
    } else if (flag == "--port" || flag == "--status" || flag == "--delay-ms" || flag == "--idle-timeout-ms" ||
               flag == "--reply-repeat") {
      auto text = value();
      if (!text) return std::unexpected(text.error());
      // The bounds also keep the casts below from losing anything: a port of at most 65535 fits
      // std::uint16_t. Both times end at 3,600,000 ms, one hour, but only the delay may be 0.
      const long long min = flag == "--status" ? 100 : flag == "--idle-timeout-ms" || flag == "--reply-repeat" ? 1 : 0;
      const long long max = flag == "--port" ? 65535 : flag == "--status" ? 599 : flag == "--reply-repeat" ? 1000 : 3'600'000;
      const auto number = parse_number(*text, min, max);
      // For "--status=600" the bounds are 100 and 599, so the text reads "--status: not a number
      // from 100 to 599: 600".
      if (!number) return std::unexpected(flag + ": not a number from " + std::to_string(min) + " to " + std::to_string(max) + ": " + *text);
      if (flag == "--port") options.port = static_cast<std::uint16_t>(*number);
      if (flag == "--status") options.fixed_status = static_cast<int>(*number);
      if (flag == "--delay-ms") options.delay = std::chrono::milliseconds(*number);
      if (flag == "--idle-timeout-ms") options.idle_timeout = std::chrono::milliseconds(*number);
      if (flag == "--reply-repeat") options.reply_repeat = static_cast<unsigned>(*number);
    } else if (flag == "--ollama-url") {
      auto text = value();
      if (!text) return std::unexpected(text.error());
      auto url = loopback_url(*text);
      if (!url) return std::unexpected("--ollama-url: not http://127.0.0.1:PORT or http://localhost:PORT: " + *text);
      options.ollama_url = std::move(*url);
    } else if (flag == "--replies") {
      auto path = value();
      if (!path) return std::unexpected(path.error());
      auto replies = read_scripted_replies(*path);
      if (!replies) return std::unexpected(replies.error());
      // A second --replies replaces the earlier list; the two are not joined.
      options.scripted_replies = std::move(*replies);
    } else if (flag == "--model" || flag == "--empty-response") {
      auto text = value();
      if (!text) return std::unexpected(text.error());
      if (flag == "--model") options.model = *text;
      if (flag == "--empty-response") options.empty_response_error = *text;
    } else {
      // No branch has called value() here, so i still points at the argument itself, and the
      // message shows it whole, with any "=value" that was cut from flag.
      return std::unexpected("unknown option: " + arguments[i]);
    }
  }
  return options;
}

}  // namespace standin
