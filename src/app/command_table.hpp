#pragma once

// The table of commands the page may call. Each module adds its own commands with their
// argument keys and types; the table decodes the argument object before a command runs, so a
// missing or mistyped argument never reaches the command.

#include <array>
#include <boost/asio/awaitable.hpp>
#include <expected>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <tuple>
#include <utility>

#include "app/command_context.hpp"
#include "app/decode.hpp"
#include "app/json.hpp"

namespace loomi::app {

// A command's answer: the result value, or the one message string it failed with.
using CommandOutcome = std::expected<Json, std::string>;

enum class CommandKind { sync, async };

// A call whose arguments have been decoded, ready to run.
struct BoundCall {
  std::function<CommandOutcome(const CommandContext&)> run_sync;
  std::function<boost::asio::awaitable<CommandOutcome>(CommandContext)> run_async;
};

struct Command {
  std::string name;
  CommandKind kind;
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
    auto value = read_key<T>(arguments, key);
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

class CommandTable {
 public:
  // fn(const CommandContext&, Args...) -> CommandOutcome
  template <class... Args, class Fn>
  void add_sync(std::string name, ArgumentKeys<sizeof...(Args)> keys, Fn fn) {
    add(name, CommandKind::sync,
        [name, keys, fn](const Json& arguments) -> std::expected<BoundCall, std::string> {
          auto decoded =
              decode_arguments<Args...>(name, keys, arguments, std::index_sequence_for<Args...>{});
          if (!decoded) return std::unexpected(std::move(decoded.error()));
          return BoundCall{.run_sync = [fn, values = std::move(*decoded)](const CommandContext& context) {
            return std::apply([&](const auto&... v) { return fn(context, v...); }, values);
          }};
        });
  }

  // fn(CommandContext, Args...) -> awaitable<CommandOutcome>; fn must be a coroutine that takes
  // its parameters by value and captures nothing, since it outlives this call.
  template <class... Args, class Fn>
  void add_async(std::string name, ArgumentKeys<sizeof...(Args)> keys, Fn fn) {
    add(name, CommandKind::async,
        [name, keys, fn](const Json& arguments) -> std::expected<BoundCall, std::string> {
          auto decoded =
              decode_arguments<Args...>(name, keys, arguments, std::index_sequence_for<Args...>{});
          if (!decoded) return std::unexpected(std::move(decoded.error()));
          return BoundCall{.run_async = [fn, values = std::move(*decoded)](CommandContext context) {
            return std::apply([&](const auto&... v) { return fn(context, v...); }, values);
          }};
        });
  }

  const Command* find(std::string_view name) const;
  std::size_t size() const { return commands_.size(); }

 private:
  void add(const std::string& name, CommandKind kind,
           std::function<std::expected<BoundCall, std::string>(const Json&)> bind);

  std::map<std::string, Command, std::less<>> commands_;
};

}  // namespace loomi::app
