#pragma once

// How a feature adds its commands: it is handed a CommandRegistry and adds each command with its
// argument keys and types. The registry decodes the argument object before a command runs, so a
// missing or mistyped argument never reaches the command. Only start-up sees the full table.

#include <array>
#include <boost/asio/awaitable.hpp>
#include <expected>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <tuple>
#include <utility>
#include <vector>

#include "app/argument_types.hpp"
#include "app/command_context.hpp"
#include "loomi/json/decode.hpp"
#include "loomi/json/json.hpp"

namespace loomi::app {

// A command's answer: the result value, or the one message string it failed with.
using CommandOutcome = std::expected<Json, std::string>;

enum class CommandKind { sync, async };

// A call whose arguments have been decoded, ready to run.
struct BoundCall {
  std::function<CommandOutcome(const CommandContext&)> run_sync;
  std::function<boost::asio::awaitable<CommandOutcome>(CommandContext)> run_async;
};

// One argument as the contract lists it: its key and its type's name ("string?", "u32", ...).
struct ArgumentSpec {
  std::string key;
  std::string type;
  bool operator==(const ArgumentSpec&) const = default;
};

struct Command {
  std::string name;
  CommandKind kind;
  std::vector<ArgumentSpec> arguments;  // in decoding order
  // Decodes the argument object; fails with the text naming the argument key and the command.
  std::function<std::expected<BoundCall, std::string>(const Json& arguments)> bind;
};

template <std::size_t N>
using ArgumentKeys = std::array<std::string_view, N>;

std::string invalid_argument_text(std::string_view command, std::string_view key,
                                  std::string_view reason);

// Decodes the arguments in the order of `keys`; the first failure wins.
template <class... Args, std::size_t... I>
std::expected<std::tuple<Args...>, std::string> decode_arguments(
    std::string_view command, [[maybe_unused]] const ArgumentKeys<sizeof...(Args)>& keys,
    [[maybe_unused]] const Json& arguments,
    std::index_sequence<I...>) {
  std::optional<std::string> failure;
  [[maybe_unused]] auto take = [&]<class T>(std::string_view key) -> T {
    if (failure) return T{};
    auto value = json::read_key<T>(arguments, key);
    if (!value) {
      failure = invalid_argument_text(command, key, value.error());
      return T{};
    }
    return std::move(*value);
  };
  // Braced initialisation evaluates left to right, which keeps the table's order.
  std::tuple<Args...> values{take.template operator()<Args>(keys[I])...};
  if (failure) return std::unexpected(std::move(*failure));
  return values;
}

class CommandRegistry {
 public:
  virtual ~CommandRegistry() = default;

  // fn(const CommandContext&, Args...) -> CommandOutcome
  template <class... Args, class Fn>
  void add_sync(std::string name, ArgumentKeys<sizeof...(Args)> keys, Fn fn) {
    add(Command{name, CommandKind::sync, argument_specs<Args...>(keys),
                [name, keys, fn](const Json& arguments) -> std::expected<BoundCall, std::string> {
                  auto decoded = decode_arguments<Args...>(name, keys, arguments,
                                                           std::index_sequence_for<Args...>{});
                  if (!decoded) return std::unexpected(std::move(decoded.error()));
                  return BoundCall{.run_sync = [fn, values = std::move(*decoded)](
                                                   const CommandContext& context) {
                    return std::apply([&](const auto&... v) { return fn(context, v...); }, values);
                  }};
                }});
  }

  // fn(CommandContext, Args...) -> awaitable<CommandOutcome>; fn must be a coroutine that takes
  // its parameters by value and captures nothing, since it outlives this call.
  template <class... Args, class Fn>
  void add_async(std::string name, ArgumentKeys<sizeof...(Args)> keys, Fn fn) {
    add(Command{name, CommandKind::async, argument_specs<Args...>(keys),
                [name, keys, fn](const Json& arguments) -> std::expected<BoundCall, std::string> {
                  auto decoded = decode_arguments<Args...>(name, keys, arguments,
                                                           std::index_sequence_for<Args...>{});
                  if (!decoded) return std::unexpected(std::move(decoded.error()));
                  return BoundCall{.run_async = [fn, values = std::move(*decoded)](CommandContext context) {
                    return std::apply([&](const auto&... v) { return fn(context, v...); }, values);
                  }};
                }});
  }

 protected:
  // Two commands of one name are a programming error.
  virtual void add(Command command) = 0;

 private:
  template <class... Args>
  static std::vector<ArgumentSpec> argument_specs(
      [[maybe_unused]] const ArgumentKeys<sizeof...(Args)>& keys) {
    std::vector<ArgumentSpec> specs;
    [[maybe_unused]] std::size_t index = 0;
    ((specs.push_back(ArgumentSpec{std::string(keys[index++]), ArgumentType<Args>::name()})), ...);
    return specs;
  }
};

}  // namespace loomi::app
