#pragma once

// Runs the relay client and commands against two loopback servers standing in for the primary
// and fallback base URLs, on a clock that only moves when the code under test waits. Events are
// recorded with the fake time at which they were emitted.

#include <boost/asio/io_context.hpp>
#include <mutex>
#include <string>
#include <vector>

#include "fake_clock.hpp"
#include "fake_http_server.hpp"
#include "relay/relay_commands.hpp"
#include "run_coroutines.hpp"

namespace loomi::testing {

struct TimedEvent {
  std::string name;
  Json payload;
  platform::Clock::Duration at;
};

class TimedEventSink final : public platform::EventSink {
 public:
  explicit TimedEventSink(const FakeClock& clock) : clock_(clock), start_(clock.now()) {}
  std::expected<void, std::string> emit(std::string_view event, const Json& payload) override {
    std::lock_guard lock(mutex_);
    events_.push_back({std::string(event), payload,
                       std::chrono::duration_cast<platform::Clock::Duration>(clock_.now() - start_)});
    return {};
  }
  std::vector<TimedEvent> events() const {
    std::lock_guard lock(mutex_);
    return events_;
  }
  // The "event_type" of every chunk, in order.
  std::vector<std::string> kinds() const {
    std::vector<std::string> out;
    for (const auto& event : events()) out.push_back(event.payload.value("event_type", "?"));
    return out;
  }

 private:
  const FakeClock& clock_;
  platform::Clock::TimePoint start_;
  mutable std::mutex mutex_;
  std::vector<TimedEvent> events_;
};

class RelayHarness {
 public:
  RelayHarness() : events(clock) {}

  fakes::FakeHttpServer primary;
  fakes::FakeHttpServer fallback;
  FakeClock clock;
  TimedEventSink events;

  std::string primary_base() const { return primary.url("/production"); }
  std::string fallback_base() const { return fallback.url("/production"); }
  relay::RelayBaseUrls base_urls() const { return {primary_base(), fallback_base()}; }

  // Answers every request to `path` on the primary with `response`.
  void primary_answers(const std::string& path, fakes::ScriptedResponse response) {
    primary.on("POST", "/production" + path,
               [response](const fakes::RecordedRequest&) { return response; });
  }

  template <class T>
  T run(boost::asio::awaitable<T> work) {
    return testing::run(io_, std::move(work));
  }

  app::CommandOutcome query(relay::QuorvexQueryParams params, platform::Clock* clock_override = nullptr) {
    relay::RelayContext context{events, io_.get_executor(), clock_override ? *clock_override : clock,
                                base_urls()};
    return run(relay::run_quorvex_query(context, std::move(params)));
  }

  app::CommandOutcome validate(std::string key, std::optional<std::string> api_url = std::nullopt) {
    relay::RelayContext context{events, io_.get_executor(), clock, base_urls()};
    return run(relay::run_quorvex_validate_key(context, std::move(key), std::move(api_url)));
  }

  boost::asio::any_io_executor executor() { return io_.get_executor(); }

 private:
  boost::asio::io_context io_;
};

inline fakes::ScriptedResponse json_reply(int status, std::string body) {
  return fakes::ScriptedResponse::text(status, std::move(body), "application/json");
}

inline relay::QuorvexQueryParams prompt_params(std::string prompt, std::string key = "qvx_live_testkey1") {
  relay::QuorvexQueryParams params;
  params.prompt = std::move(prompt);
  params.api_key = std::move(key);
  return params;
}

}  // namespace loomi::testing
