/*
 * Gathers tasks under a lock and runs them in batches from one idle source, scheduled by the first
 * post after a drain begins.
 */
#include "platform/gtk/main_thread.hpp"

#include <glib.h>

namespace loomi::platform::gtk {

void MainThreadQueue::post(Task task) {
  std::lock_guard lock(mutex_);
  tasks_.push_back(std::move(task));
  if (!drain_scheduled_) {
    drain_scheduled_ = true;
    g_idle_add_full(G_PRIORITY_DEFAULT, &MainThreadQueue::drain, this, nullptr);
  }
}

int MainThreadQueue::drain(void* self) {
  auto& queue = *static_cast<MainThreadQueue*>(self);
  std::deque<Task> batch;
  {
    // Tasks run after the lock is released, so one may post another without deadlock; that goes
    // into the next batch.
    std::lock_guard lock(queue.mutex_);
    batch.swap(queue.tasks_);
    queue.drain_scheduled_ = false;
  }
  for (auto& task : batch) task();
  return G_SOURCE_REMOVE;
}

MainThreadQueue& main_thread() {
  static MainThreadQueue queue;
  return queue;
}

}  // namespace loomi::platform::gtk
