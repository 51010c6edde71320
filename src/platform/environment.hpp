#pragma once

// The process environment behind an interface, so that commands which read variables can be
// tested with a table of values instead of the real environment.

#include <map>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace loomi::platform {

class Environment {
 public:
  virtual ~Environment() = default;
  // The raw bytes of a variable, or nothing when it is unset. Empty values are values.
  virtual std::optional<std::string> raw(std::string_view name) const = 0;

  // The variable when it is set and valid UTF-8; otherwise nothing.
  std::optional<std::string> text(std::string_view name) const;
};

class ProcessEnvironment final : public Environment {
 public:
  std::optional<std::string> raw(std::string_view name) const override;
};

// The process environment, except for the named variables: each is read once when this is built,
// then removed from the process, and from then on answered from here. Whatever starts later (a
// thread, a web process, a program the link opener runs) no longer finds them. Build it first
// thing in main: changing the environment while another thread reads it is not safe.
class ProcessEnvironmentTakingOut final : public Environment {
 public:
  explicit ProcessEnvironmentTakingOut(std::span<const std::string_view> taken_out);
  std::optional<std::string> raw(std::string_view name) const override;

 private:
  // Unset variables are kept too (as nothing), so a later setenv of one is still not read.
  std::map<std::string, std::optional<std::string>, std::less<>> taken_out_;
};

class MapEnvironment final : public Environment {
 public:
  MapEnvironment() = default;
  explicit MapEnvironment(std::map<std::string, std::string, std::less<>> values)
      : values_(std::move(values)) {}
  std::optional<std::string> raw(std::string_view name) const override;

 private:
  std::map<std::string, std::string, std::less<>> values_;
};

bool is_valid_utf8(std::string_view bytes);

}  // namespace loomi::platform
