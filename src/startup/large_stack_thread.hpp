#pragma once

// Runs one job on a thread of its own with a stack of a chosen size and waits for it.

#include <cstddef>
#include <expected>
#include <functional>
#include <string>

namespace loomi::startup {

inline constexpr std::size_t context_stack_size = 8 * 1024 * 1024;

// Fails only when the thread cannot be created.
std::expected<void, std::string> run_on_thread_with_stack(std::size_t stack_size,
                                                          std::function<void()> job);

}  // namespace loomi::startup
