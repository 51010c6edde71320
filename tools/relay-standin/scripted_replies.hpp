#pragma once

// Replies told to the stand-in in advance (--replies FILE), for tests that need the chat to
// answer exactly this text: one JSON string per line, empty lines skipped. Chat answers them in
// order, one per request; after the last it gives its usual reply again.

#include <expected>
#include <string>
#include <vector>

namespace standin {

// The replies of the file, or why it cannot be used (unreadable, a line that is not one JSON
// string, no reply at all), naming the line.
std::expected<std::vector<std::string>, std::string> read_scripted_replies(const std::string& path);

}  // namespace standin
