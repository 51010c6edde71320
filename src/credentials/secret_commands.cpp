/*
 * Serves the save, read and delete commands of the credential store. Each handler checks the name
 * first, awaits the store, logs the outcome, and answers with null, the value or the store's error
 * text. Because the check comes first, a refused name reaches neither the store nor the log.
 */
#include "credentials/secret_commands.hpp"

#include <fmt/format.h>
#include <fmt/ranges.h>

#include <algorithm>
#include <span>

#include "logging/logging.hpp"
#include "platform/secret_store.hpp"

namespace loomi::credentials {

namespace {

auto log() { return logging::logger("quorvex_loomi::credentials"); }

// The name given is not repeated: a page that mixed up its arguments could have put a secret
// there.
std::optional<std::string> refusal(std::string_view name) {
  // An empty result means the name is accepted, a text means it is refused. The match is exact, so
  // "JIRA_API_TOKEN" is refused.
  if (std::ranges::find(secret_names, name) != secret_names.end()) return std::nullopt;
  // Splits off the last name so that it can follow "and". With three names the join puts `", "`
  // between the first two, and the format string supplies the outer quotes. The list must not be
  // empty, or size() - 1 would wrap around.
  const auto all_but_last = std::span(secret_names).first(secret_names.size() - 1);
  return fmt::format("Unknown secret name; the credential store keeps only \"{}\" and \"{}\"",
                     fmt::join(all_but_last, "\", \""), secret_names.back());
}

// Only names and outcomes are logged, never a value.
void log_outcome(std::string_view command, std::string_view name, const std::string* failure) {
  // A null `failure` stands for success; the pointer is borrowed for this call only.
  if (failure != nullptr) {
    log()->warn("{} {} failed: {}", command, name, *failure);
  } else {
    log()->debug("{} {} done", command, name);
  }
}

// Name and value are taken by value so that the coroutine frame owns them while the store is
// awaited; references could dangle by then.
boost::asio::awaitable<app::CommandOutcome> secret_save(app::CommandContext context,
                                                        std::string name, std::string value) {
  if (auto refused = refusal(name)) co_return std::unexpected(std::move(*refused));
  const auto saved = co_await context.secrets.save(name, std::move(value));
  log_outcome("secret_save", name, saved ? nullptr : &saved.error());
  if (!saved) co_return std::unexpected(saved.error());
  co_return Json(nullptr);
}

boost::asio::awaitable<app::CommandOutcome> secret_read(app::CommandContext context,
                                                        std::string name) {
  if (auto refused = refusal(name)) co_return std::unexpected(std::move(*refused));
  const auto kept = co_await context.secrets.read(name);
  log_outcome("secret_read", name, kept ? nullptr : &kept.error());
  if (!kept) co_return std::unexpected(kept.error());
  // An empty optional is a successful read that found nothing, so it has been logged as done and
  // answers null instead of an error.
  if (!*kept) co_return Json(nullptr);
  co_return Json(**kept);
}

boost::asio::awaitable<app::CommandOutcome> secret_delete(app::CommandContext context,
                                                          std::string name) {
  if (auto refused = refusal(name)) co_return std::unexpected(std::move(*refused));
  const auto removed = co_await context.secrets.remove(name);
  log_outcome("secret_delete", name, removed ? nullptr : &removed.error());
  if (!removed) co_return std::unexpected(removed.error());
  co_return Json(nullptr);
}

}  // namespace

void register_secret_commands(app::CommandRegistry& registry) {
  // The argument names line up by position with the handler's parameters after the context. Both
  // are strings here, so the compiler would not notice if they were swapped.
  registry.add_async<std::string, std::string>("secret_save", {"name", "value"}, secret_save);
  registry.add_async<std::string>("secret_read", {"name"}, secret_read);
  registry.add_async<std::string>("secret_delete", {"name"}, secret_delete);
}

}  // namespace loomi::credentials
