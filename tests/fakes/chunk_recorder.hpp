#pragma once

// An event sink that keeps the stream chunks emitted to it, so a test can wait for the one it
// expects and look at one query's chunks in order.

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include "platform/event_sink.hpp"
#include "streaming/stream_chunk.hpp"

namespace loomi::fakes {

class ChunkRecorder final : public platform::EventSink {
 public:
  static constexpr auto patience = std::chrono::seconds(20);

  std::expected<void, std::string> emit(std::string_view event, const Json& payload) override {
    std::lock_guard lock(mutex_);
    if (event == streaming::stream_chunk_event) chunks_.push_back(payload);
    changed_.notify_all();
    return {};
  }

  std::vector<Json> chunks() const {
    std::lock_guard lock(mutex_);
    return chunks_;
  }

  std::vector<Json> chunks_of(const std::string& query_id) const {
    std::vector<Json> out;
    for (const auto& chunk : chunks()) {
      if (chunk.at("query_id") == query_id) out.push_back(chunk);
    }
    return out;
  }

  // The kinds of one query's chunks, in order.
  std::vector<std::string> kinds_of(const std::string& query_id) const {
    std::vector<std::string> out;
    for (const auto& chunk : chunks_of(query_id)) out.push_back(chunk.at("event_type"));
    return out;
  }

  // True once a chunk of this query and kind has been emitted.
  bool wait_for(const std::string& query_id, std::string_view kind) const {
    std::unique_lock lock(mutex_);
    return changed_.wait_for(lock, patience, [&] {
      for (const auto& chunk : chunks_) {
        if (chunk.at("query_id") == query_id && chunk.at("event_type") == kind) return true;
      }
      return false;
    });
  }

 private:
  mutable std::mutex mutex_;
  mutable std::condition_variable changed_;
  std::vector<Json> chunks_;
};

}  // namespace loomi::fakes
