/*
 * Connects named calls from the page to work on the conversation store. Registration ties a
 * command name and its argument keys to a lambda, which passes the decoded values to a function
 * that fills in defaults and packs everything into a closure. on_store hands that closure to the
 * service, which calls it with the store and the current time. The closure's JSON or error text
 * then travels back as the command's outcome. The service is held as a raw pointer throughout, so
 * it must outlive any command still running.
 */
#include "history/history_commands.hpp"

#include <algorithm>

#include "app/command_registry.hpp"
#include "history/chat_settings_record.hpp"
#include "history/history_message_record.hpp"
#include "history/history_service.hpp"

namespace loomi::history {

namespace {

using Outcome = HistoryService::Outcome;
using boost::asio::awaitable;

// An absent limit gives 50 conversations and a request for 2000 is cut to 500; an explicit 0 stays
// 0, since the default only replaces a missing value.
constexpr std::uint32_t default_list_limit = 50;
constexpr std::uint32_t max_list_limit = 500;
// Search works the same way with a lower ceiling: absent gives 50, 1000 gives 200.
constexpr std::uint32_t default_search_limit = 50;
constexpr std::uint32_t max_search_limit = 200;
// A page of messages when the page names no size. No upper bound: `history_open` without a tail
// answers every message anyway, and a search hit far back needs every message after it.
constexpr std::uint32_t default_page_limit = 200;

// Each command is a coroutine taking its values by value: it outlives the registration call.
awaitable<Outcome> on_store(HistoryService* service, HistoryService::StoreWork work) {
  // A store failure is a value inside the outcome, so it passes through here without an exception.
  auto outcome = co_await service->run(std::move(work));
  co_return outcome;
}

// Like the functions below, this is a plain function, not a coroutine: it builds the closure and
// returns on_store's awaitable. Its parameters are gone before the work runs, so the closure must
// own what it captures. An unavailable store is described in the answer's fields rather than
// returned as an error.
awaitable<Outcome> history_status(HistoryService* service) {
  return on_store(service, [](HistoryStore& store, std::int64_t) -> Outcome {
    return status_json(store.status());
  });
}

awaitable<Outcome> history_list(HistoryService* service, std::optional<std::string> title_filter,
                                std::optional<std::uint32_t> offset,
                                std::optional<std::uint32_t> limit) {
  // Offset and limit are settled while the closure is built, so the store sees plain numbers; the
  // title filter stays optional because absent means no filter.
  return on_store(service, [title_filter = std::move(title_filter), offset = offset.value_or(0),
                            limit = std::min(limit.value_or(default_list_limit), max_list_limit)](
                               HistoryStore& store, std::int64_t) {
    return store.list(title_filter, offset, limit);
  });
}

awaitable<Outcome> history_open(HistoryService* service, std::string id,
                                std::optional<std::uint32_t> tail) {
  // The store takes the id as a string_view, so the closure keeps the string alive across the
  // change of thread. An absent tail asks for the whole conversation.
  return on_store(service, [id = std::move(id), tail](HistoryStore& store, std::int64_t) {
    return store.open_conversation(id, tail);
  });
}

awaitable<Outcome> history_messages(HistoryService* service, std::string id,
                                    std::optional<std::uint32_t> before_position,
                                    std::optional<std::uint32_t> limit) {
  // before_position stays optional because absent means the end of the conversation. With 300 and
  // no limit, the store is asked for the 200 messages just before position 300; passing the
  // answer's "start" as the next beforePosition pages further back.
  return on_store(service, [id = std::move(id), before_position,
                            limit = limit.value_or(default_page_limit)](HistoryStore& store,
                                                                        std::int64_t) {
    return store.read_messages(id, before_position, limit);
  });
}

awaitable<Outcome> history_save_messages(HistoryService* service, std::string conversation_id,
                                         std::uint32_t start_position,
                                         std::vector<HistoryMessage> messages,
                                         std::optional<ChatSettings> settings) {
  // The store reads the messages through a span over the closure's own vector. Saving two messages
  // at start 4 writes positions 4 and 5 and removes what followed them. The time is taken when the
  // work begins, not when the page asked.
  return on_store(service, [conversation_id = std::move(conversation_id), start_position,
                            messages = std::move(messages),
                            settings = std::move(settings)](HistoryStore& store,
                                                            std::int64_t now_ms) {
    return store.save_messages(conversation_id, start_position, messages, now_ms, settings);
  });
}

awaitable<Outcome> history_rename(HistoryService* service, std::string id, std::string title) {
  // The return type is spelled out because the body returns both an unexpected and a Json, which a
  // lambda cannot deduce as one type.
  return on_store(
      service,
      [id = std::move(id), title = std::move(title)](HistoryStore& store, std::int64_t) -> Outcome {
        auto renamed = store.rename(id, title);
        if (!renamed) return std::unexpected(std::move(renamed.error()));
        // A rename has no value to report, so success is a JSON null.
        return Json(nullptr);
      });
}

awaitable<Outcome> history_delete(HistoryService* service, std::string id) {
  // Deleting an id that is not there is a success answering false; only a store failure becomes an
  // error.
  return on_store(service, [id = std::move(id)](HistoryStore& store, std::int64_t) -> Outcome {
    auto removed = store.remove(id);
    if (!removed) return std::unexpected(std::move(removed.error()));
    return Json(*removed);
  });
}

awaitable<Outcome> history_search(HistoryService* service, std::string query,
                                  std::optional<std::uint32_t> limit) {
  return on_store(service,
                  [query = std::move(query),
                   limit = std::min(limit.value_or(default_search_limit), max_search_limit)](
                      HistoryStore& store, std::int64_t) { return store.search(query, limit); });
}

awaitable<Outcome> history_export(HistoryService* service) {
  // The whole export is one piece of work, so commands asked for meanwhile wait until it is done.
  return on_store(service, [](HistoryStore& store, std::int64_t) { return store.export_all(); });
}

awaitable<Outcome> history_import(HistoryService* service, Json threads) {
  // The threads stay raw JSON up to the store, which counts the ones it rejects in its answer.
  return on_store(service,
                  [threads = std::move(threads)](HistoryStore& store, std::int64_t now_ms) {
                    return store.import_threads(threads, now_ms);
                  });
}

}  // namespace

void register_history_commands(app::CommandRegistry& registry, HistoryService& service) {
  // The lambdas copy this pointer and keep nothing of this call's frame, since they run after it
  // has returned.
  HistoryService* history = &service;
  registry.add_async<>("history_status", {},
                       [history](app::CommandContext) { return history_status(history); });
  // Types, keys and lambda parameters correspond by order. Offset and limit share a type, so
  // swapping their keys would still compile and give wrong pages.
  registry.add_async<std::optional<std::string>, std::optional<std::uint32_t>,
                     std::optional<std::uint32_t>>(
      "history_list", {"titleFilter", "offset", "limit"},
      [history](app::CommandContext, std::optional<std::string> title_filter,
                std::optional<std::uint32_t> offset, std::optional<std::uint32_t> limit) {
        return history_list(history, std::move(title_filter), offset, limit);
      });
  registry.add_async<std::string, std::optional<std::uint32_t>>(
      "history_open", {"id", "tail"},
      [history](app::CommandContext, std::string id, std::optional<std::uint32_t> tail) {
        return history_open(history, std::move(id), tail);
      });
  registry.add_async<std::string, std::optional<std::uint32_t>, std::optional<std::uint32_t>>(
      "history_messages", {"id", "beforePosition", "limit"},
      [history](app::CommandContext, std::string id, std::optional<std::uint32_t> before_position,
                std::optional<std::uint32_t> limit) {
        return history_messages(history, std::move(id), before_position, limit);
      });
  // The decoder for HistoryMessage must be visible here, which is why its record header is
  // included. startPosition is not optional: it decides which stored rows are replaced.
  registry.add_async<std::string, std::uint32_t, std::vector<HistoryMessage>,
                     std::optional<ChatSettings>>(
      "history_save_messages", {"conversationId", "startPosition", "messages", "settings"},
      [history](app::CommandContext, std::string conversation_id, std::uint32_t start_position,
                std::vector<HistoryMessage> messages, std::optional<ChatSettings> settings) {
        return history_save_messages(history, std::move(conversation_id), start_position,
                                     std::move(messages), std::move(settings));
      });
  // Both arguments are strings, so the compiler would not notice id and title changing places.
  registry.add_async<std::string, std::string>(
      "history_rename", {"id", "title"},
      [history](app::CommandContext, std::string id, std::string title) {
        return history_rename(history, std::move(id), std::move(title));
      });
  registry.add_async<std::string>("history_delete", {"id"},
                                  [history](app::CommandContext, std::string id) {
                                    return history_delete(history, std::move(id));
                                  });
  registry.add_async<std::string, std::optional<std::uint32_t>>(
      "history_search", {"query", "limit"},
      [history](app::CommandContext, std::string query, std::optional<std::uint32_t> limit) {
        return history_search(history, std::move(query), limit);
      });
  registry.add_async<>("history_export", {},
                       [history](app::CommandContext) { return history_export(history); });
  registry.add_async<Json>("history_import", {"threads"},
                           [history](app::CommandContext, Json threads) {
                             return history_import(history, std::move(threads));
                           });
}

}  // namespace loomi::history
