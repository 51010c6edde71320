#pragma once

// Keeps a second running copy of the application away from the history: an exclusive flock on
// a file beside the store. The system releases it when its holder ends, even when killed, so a
// crash never leaves the history locked.

#include <expected>
#include <filesystem>
#include <string>

namespace loomi::history {

enum class LockRefusal { held_elsewhere, failed };

struct LockFailure {
  LockRefusal refusal;
  std::string detail;
};

class StoreLock {
 public:
  static std::expected<StoreLock, LockFailure> take(const std::filesystem::path& lock_file);
  StoreLock(StoreLock&& other) noexcept;
  StoreLock& operator=(StoreLock&& other) noexcept;
  StoreLock(const StoreLock&) = delete;
  StoreLock& operator=(const StoreLock&) = delete;
  ~StoreLock();

 private:
  explicit StoreLock(int descriptor) : descriptor_(descriptor) {}
  int descriptor_ = -1;
};

}  // namespace loomi::history
