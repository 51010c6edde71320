/*
 * Gives tests a sink that records events in the order they are emitted, and a blocking call that
 * turns the router's callback into a returned outcome. The sink locks on each access, since
 * commands may emit from runtime threads while the test reads.
 */
#pragma once

// Shared helpers for tests that drive commands through a Router.

#include <chrono>
#include <future>
#include <mutex>
#include <utility>
#include <vector>

#include "app/router.hpp"
#include "platform/event_sink.hpp"

namespace loomi::testing {

class RecordingEventSink final : public platform::EventSink {
 public:
  std::expected<void, std::string> emit(std::string_view event, const Json& payload) override {
    std::lock_guard lock(mutex_);
    events_.emplace_back(std::string(event), payload);
    return {};
  }
  std::vector<std::pair<std::string, Json>> events() const {
    std::lock_guard lock(mutex_);
    return events_;
  }

 private:
  mutable std::mutex mutex_;
  std::vector<std::pair<std::string, Json>> events_;
};

// Dispatches and waits for the answer, whichever thread gives it.
inline app::CommandOutcome call(const app::Router& router, std::string_view name,
                                const Json& arguments = Json::object()) {
  // Shared with the callback, so an answer that comes after the 10 seconds still finds a live
  // promise to fill.
  auto answer = std::make_shared<std::promise<app::CommandOutcome>>();
  auto answered = answer->get_future();
  router.dispatch(name, arguments, [answer](app::CommandOutcome outcome) {
    answer->set_value(std::move(outcome));
  });
  if (answered.wait_for(std::chrono::seconds(10)) != std::future_status::ready) {
    return std::unexpected("test: no answer within 10 s");
  }
  return answered.get();
}

}  // namespace loomi::testing
