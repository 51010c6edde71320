/*
 * Holds an exclusive flock on a lock file for as long as the StoreLock lives, and tells a lock
 * held elsewhere from a failing system call. The file stays on disk after release, so its presence
 * does not mean the lock is held.
 */
#include "history/store_lock.hpp"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>
#include <system_error>
#include <utility>

namespace loomi::history {

std::expected<StoreLock, LockFailure> StoreLock::take(const std::filesystem::path& lock_file) {
  // Without O_CLOEXEC, a program started from this process would inherit the descriptor and could
  // keep the lock held after this object is gone.
  const int descriptor = ::open(lock_file.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
  if (descriptor < 0) {
    return std::unexpected(LockFailure{
        LockRefusal::failed,
        "cannot open " + lock_file.string() + ": " + std::generic_category().message(errno)});
  }
  StoreLock lock(descriptor);
  // Never waits: a second copy is told at once rather than hanging its window.
  if (::flock(descriptor, LOCK_EX | LOCK_NB) != 0) {
    // Saved at once, because building the message may overwrite errno.
    const int error = errno;
    if (error == EWOULDBLOCK) {
      return std::unexpected(
          LockFailure{LockRefusal::held_elsewhere, "another process holds " + lock_file.string()});
    }
    return std::unexpected(LockFailure{
        LockRefusal::failed,
        "cannot lock " + lock_file.string() + ": " + std::generic_category().message(error)});
  }
  return lock;
}

StoreLock::StoreLock(StoreLock&& other) noexcept
    : descriptor_(std::exchange(other.descriptor_, -1)) {}

StoreLock& StoreLock::operator=(StoreLock&& other) noexcept {
  if (this != &other) {
    if (descriptor_ >= 0) ::close(descriptor_);
    descriptor_ = std::exchange(other.descriptor_, -1);
  }
  return *this;
}

// Closing the descriptor releases the lock.
StoreLock::~StoreLock() {
  if (descriptor_ >= 0) ::close(descriptor_);
}

}  // namespace loomi::history
