#pragma once

#include <atomic>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <future>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace loomi::fakes {

struct HeaderField {
  std::string name;
  std::string value;
};

// A piece of body written with one send, after waiting `delay`; sent `repeat` times
// (a large body does not need to sit in memory as one string). With a `gate`, the piece waits
// until the gate is ready (or the server stops), so a test decides when the body goes on.
struct BodyPiece {
  std::string data;
  std::chrono::milliseconds delay{0};
  std::size_t repeat = 1;
  std::shared_future<void> gate;
};

enum class Framing { content_length, chunked };

// What the fake server does with one request.
struct ScriptedResponse {
  int status = 200;
  std::vector<HeaderField> headers;
  std::vector<BodyPiece> body;
  Framing framing = Framing::content_length;
  // Content-Length to announce instead of the real size; a larger value cuts the body off
  // (the server closes once it has sent what it has).
  std::optional<std::uint64_t> announced_length;
  // Close the connection abruptly after this many pieces (repeats count one by one).
  std::optional<std::size_t> close_after_pieces;
  // Read the request, then hold the connection open without a word until the server stops.
  bool never_answer = false;
  std::chrono::milliseconds head_delay{0};
  // Body bytes written to the socket so far (excluding chunk framing); shared so a test
  // can keep watching while the server writes.
  std::shared_ptr<std::atomic<std::uint64_t>> body_bytes_written =
      std::make_shared<std::atomic<std::uint64_t>>(0);

  // A complete response with a text body in one piece.
  static ScriptedResponse text(int status, std::string body,
                               std::string content_type = "text/plain");
  static ScriptedResponse redirect(int status, std::string location);
  static ScriptedResponse silent();

  ScriptedResponse& with_header(std::string name, std::string value);
  std::uint64_t body_size() const;
};

}  // namespace loomi::fakes
