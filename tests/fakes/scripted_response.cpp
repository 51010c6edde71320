/*
 * Builds scripted responses: each factory starts from the defaults (status 200, Content-Length
 * framing) and changes what it needs.
 */
#include "scripted_response.hpp"

namespace loomi::fakes {

ScriptedResponse ScriptedResponse::text(int status, std::string body, std::string content_type) {
  ScriptedResponse response;
  response.status = status;
  response.headers.push_back({"Content-Type", std::move(content_type)});
  // An empty body adds no piece, so body_size() is 0.
  if (!body.empty()) response.body.push_back(BodyPiece{std::move(body)});
  return response;
}

ScriptedResponse ScriptedResponse::redirect(int status, std::string location) {
  ScriptedResponse response;
  response.status = status;
  response.headers.push_back({"Location", std::move(location)});
  return response;
}

ScriptedResponse ScriptedResponse::silent() {
  ScriptedResponse response;
  response.never_answer = true;
  return response;
}

ScriptedResponse& ScriptedResponse::with_header(std::string name, std::string value) {
  headers.push_back({std::move(name), std::move(value)});
  return *this;
}

std::uint64_t ScriptedResponse::body_size() const {
  std::uint64_t total = 0;
  // Repeats count in full: 1,000 bytes repeated 50 times add 50,000, though they are held in
  // memory once.
  for (const BodyPiece& piece : body) total += piece.data.size() * piece.repeat;
  return total;
}

}  // namespace loomi::fakes
