// The events of a streamed reply must not depend on where the network cut the body: feeding it
// to SseEventReader in pieces gives exactly the events, the "unhandled event" notes and the
// amount of scanning that read_sse_events gives for the whole body at once.
//
// Input layout: the first byte says how many of the following bytes are piece lengths (its value
// modulo 32); the rest is the body. Each length byte cuts a piece of 0 to 255 bytes from the front
// of the body (an empty piece included); whatever the lengths leave over is the last piece.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <exception>
#include <string>
#include <string_view>
#include <vector>

#include "check_failure.hpp"
#include "loomi/model_api/sse_event_reader.hpp"

namespace loomi::fuzz {
namespace {

using model_api::SseDiagnostic;
using model_api::SseEventReader;
using model_api::StreamEvent;

struct Heard {
  std::vector<StreamEvent> events;
  std::vector<std::string> diagnosed;
  std::size_t scanned_bytes = 0;
};

Heard read_whole(std::string_view body) {
  Heard heard;
  SseEventReader reader(
      [&](const SseDiagnostic& note) { heard.diagnosed.emplace_back(note.event); });
  for (auto& event : reader.feed(body)) heard.events.push_back(std::move(event));
  heard.scanned_bytes = reader.scanned_bytes();
  return heard;
}

Heard read_in_pieces(std::string_view body, std::string_view lengths) {
  Heard heard;
  SseEventReader reader(
      [&](const SseDiagnostic& note) { heard.diagnosed.emplace_back(note.event); });
  auto take = [&](std::string_view piece) {
    for (auto& event : reader.feed(piece)) heard.events.push_back(std::move(event));
  };
  for (const char length : lengths) {
    const std::size_t size = std::min<std::size_t>(static_cast<unsigned char>(length), body.size());
    take(body.substr(0, size));
    body.remove_prefix(size);
  }
  take(body);
  heard.scanned_bytes = reader.scanned_bytes();
  return heard;
}

std::string names_of(const std::vector<StreamEvent>& events) {
  std::string names;
  for (const StreamEvent& event : events) {
    names += model_api::event_name_of(event);
    names += ' ';
  }
  return names;
}

void compare(const Heard& whole, const Heard& pieces) {
  if (whole.events != pieces.events) {
    std::size_t first = 0;
    while (first < whole.events.size() && first < pieces.events.size() &&
           whole.events[first] == pieces.events[first]) {
      ++first;
    }
    fail_check("the events depend on where the body was cut",
               "first difference at event " + std::to_string(first) + "\nwhole: " +
                   names_of(whole.events) + "\npieces: " + names_of(pieces.events));
  }
  if (whole.diagnosed != pieces.diagnosed) {
    fail_check("the unhandled-event notes depend on where the body was cut",
               std::to_string(whole.diagnosed.size()) + " notes whole, " +
                   std::to_string(pieces.diagnosed.size()) + " in pieces");
  }
  // Each decoded character is examined once however the body arrives; a reader that searched
  // held-back text again would do quadratic work on a long line cut into many pieces.
  if (whole.scanned_bytes != pieces.scanned_bytes) {
    fail_check("the work of scanning depends on where the body was cut",
               std::to_string(whole.scanned_bytes) + " characters whole, " +
                   std::to_string(pieces.scanned_bytes) + " in pieces");
  }
}

}  // namespace
}  // namespace loomi::fuzz

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  const std::string_view input(reinterpret_cast<const char*>(data), size);
  const std::size_t length_count = std::min<std::size_t>(data[0] % 32, size - 1);
  const std::string_view lengths = input.substr(1, length_count);
  const std::string_view body = input.substr(1 + length_count);
  try {
    loomi::fuzz::compare(loomi::fuzz::read_whole(body),
                         loomi::fuzz::read_in_pieces(body, lengths));
  } catch (const std::exception& thrown) {
    loomi::fuzz::fail_check("the event-stream reader threw", thrown.what());
  }
  return 0;
}
