/*
 * Runs a job on a POSIX thread with the requested stack size and blocks the caller until the job
 * ends.
 */
#include "startup/large_stack_thread.hpp"

#include <pthread.h>

#include <cstring>

namespace loomi::startup {

namespace {

void* run_job(void* job) {
  (*static_cast<std::function<void()>*>(job))();
  return nullptr;
}

}  // namespace

std::expected<void, std::string> run_on_thread_with_stack(std::size_t stack_size,
                                                          std::function<void()> job) {
  pthread_attr_t attributes;
  if (int error = pthread_attr_init(&attributes); error != 0) return std::unexpected(std::strerror(error));
  // A size the system refuses skips the creation and is reported as the error.
  int error = pthread_attr_setstacksize(&attributes, stack_size);
  pthread_t thread{};
  // The thread gets the address of the parameter `job`, which stays alive because the join below
  // comes before the return.
  if (error == 0) error = pthread_create(&thread, &attributes, &run_job, &job);
  pthread_attr_destroy(&attributes);
  if (error != 0) return std::unexpected(std::strerror(error));
  pthread_join(thread, nullptr);
  return {};
}

}  // namespace loomi::startup
