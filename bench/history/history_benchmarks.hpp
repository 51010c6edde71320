#pragma once

// The figures of the history store on a large generated history, through its public interface
// as the history commands use it: the sidebar's first page, search, saving a message, opening a
// long conversation, and opening the file itself.

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "history/history_store.hpp"

namespace loomi::bench {

struct OpenHistory {
  history::HistoryStore& store;
  std::filesystem::path file;
  std::string long_conversation_id;
  std::vector<std::string> newest_ids;  // newest first
  std::int64_t now_ms;                  // after the newest conversation
};

// Registers the benchmarks; `history` must outlive the run.
void register_history_benchmarks(OpenHistory& history);

}  // namespace loomi::bench
