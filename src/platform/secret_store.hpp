#pragma once

// The operating system's credential store behind an interface: the page keeps its secrets there
// by name. Every operation answers a value or a message fit to show the user; a message never
// carries a secret. Operations are awaited on the caller's executor and never block it: a store
// that talks to a slow or absent service does so elsewhere and gives up after a time-out.

#include <boost/asio/awaitable.hpp>
#include <expected>
#include <optional>
#include <string>

namespace loomi::platform {

template <class T>
using SecretOutcome = std::expected<T, std::string>;

class SecretStore {
 public:
  virtual ~SecretStore() = default;

  // Keeps `value` under `name`, replacing what was there.
  virtual boost::asio::awaitable<SecretOutcome<void>> save(std::string name, std::string value) = 0;
  // The value under `name`, or nothing when none is kept. A store that cannot tell (locked,
  // unreachable) fails instead of answering nothing.
  virtual boost::asio::awaitable<SecretOutcome<std::optional<std::string>>> read(
      std::string name) = 0;
  // Forgets the value under `name`; forgetting what is not there succeeds.
  virtual boost::asio::awaitable<SecretOutcome<void>> remove(std::string name) = 0;
};

}  // namespace loomi::platform
