#pragma once

// Runs the local model commands as the page calls them: through a command table of their own,
// a router and the asynchronous runtime, against loopback stand-ins of the servers. Durations
// are read on a clock that moves by a set amount once the server has received a request, so a
// test can tell exactly which span was measured.

#include <functional>

#include "../app/memory_secret_store.hpp"
#include "../app/test_support.hpp"
#include "app/command_table.hpp"
#include "async/async_runtime.hpp"
#include "platform/clock.hpp"
#include "platform/environment.hpp"
#include "runtimes/local_model_commands.hpp"

namespace loomi::testing {

// Reads T0 until `has_moved` says so, T0 + `step` afterwards. Never waits.
class SteppingClock final : public platform::Clock {
 public:
  static constexpr TimePoint start{std::chrono::hours(1)};

  TimePoint now() const override { return has_moved && has_moved() ? start + step : start; }
  boost::asio::awaitable<void> sleep(Duration) override { co_return; }

  std::function<bool()> has_moved;
  std::chrono::nanoseconds step{0};
};

class LocalModelHarness {
 public:
  LocalModelHarness() { runtimes::register_local_model_commands(table, clock); }

  app::CommandOutcome call(std::string_view name, const Json& arguments) {
    app::Router router(table, app::CommandContext{events, environment, runtime.executor(), secrets});
    return testing::call(router, name, arguments);
  }

  SteppingClock clock;
  app::CommandTable table;

 private:
  platform::MapEnvironment environment;
  RecordingEventSink events;
  MemorySecretStore secrets;
  async::AsyncRuntime runtime{2};
};

}  // namespace loomi::testing
