#pragma once

// The store's schema, one forward migration per version. The version is SQLite's
// user_version; each migration runs in its own transaction together with the step of the
// version, so a file is always at one version or the next, never between.

#include <cstdint>

#include "history/sqlite_database.hpp"

namespace loomi::history {

// The newest version this build writes. A file above it came from a newer build.
inline constexpr std::int64_t latest_schema_version = 4;

SqliteResult<std::int64_t> schema_version(SqliteDatabase& database);

// Brings the file from its version up to `target` (at most latest_schema_version), one
// migration at a time. Tests stop at an older target to build files of that version.
SqliteResult<void> migrate(SqliteDatabase& database, std::int64_t target = latest_schema_version);

}  // namespace loomi::history
