#pragma once

// Work for the GTK main loop, handed over from any thread without waiting. Tasks run in the
// order they were posted, so a reply never overtakes the events emitted before it.

#include <deque>
#include <functional>
#include <mutex>

namespace loomi::platform::gtk {

class MainThreadQueue {
 public:
  using Task = std::function<void()>;

  // Safe from any thread; never blocks on the main loop.
  void post(Task task);

 private:
  static int drain(void* self);

  std::mutex mutex_;
  std::deque<Task> tasks_;
  bool drain_scheduled_ = false;
};

MainThreadQueue& main_thread();

}  // namespace loomi::platform::gtk
