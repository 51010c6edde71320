#pragma once

// The same history as the page kept it before the store: one JSON list of ChatThread records,
// newest first, the whole of it under one local-storage key. Written for the browser benchmark
// of that way (local_storage_bench.mjs), which needs the same texts as the store's figures.

#include <expected>
#include <filesystem>
#include <string>

#include "history_generator.hpp"

namespace loomi::bench {

// Writes the newest conversations of `plan` as a ChatThread list, stopping once the file holds
// at least `bytes`. Answers how many conversations it holds.
std::expected<std::size_t, std::string> write_local_storage_json(const HistoryPlan& plan,
                                                                 const std::filesystem::path& file,
                                                                 std::size_t bytes);

}  // namespace loomi::bench
