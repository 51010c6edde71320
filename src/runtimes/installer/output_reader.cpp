#include "runtimes/installer/output_reader.hpp"

#include <cerrno>
#include <exception>

#include "runtimes/installer/line_splitter.hpp"
#include "runtimes/installer/ollama_install_result.hpp"

namespace loomi::runtimes::installer {

namespace {

constexpr std::size_t read_buffer_bytes = 8 * 1024;

// Reads the rest of a pipe into nothing: what matters then is only that the writer never blocks.
void discard_to_end(int fd) {
  char buffer[read_buffer_bytes];
  while (true) {
    const ssize_t got = ::read(fd, buffer, sizeof buffer);
    if (got > 0 || (got < 0 && errno == EINTR)) continue;
    return;
  }
}

}  // namespace

OutputReader::OutputReader(UniqueFd pipe, OnLine on_line)
    : thread_([this, pipe = std::move(pipe), on_line = std::move(on_line)]() mutable {
        read_to_end(std::move(pipe), std::move(on_line));
      }) {}

OutputReader::~OutputReader() {
  if (thread_.joinable()) thread_.join();
}

std::vector<std::string> OutputReader::join() {
  if (thread_.joinable()) thread_.join();
  if (failed_) return {};
  return {std::make_move_iterator(last_lines_.begin()), std::make_move_iterator(last_lines_.end())};
}

void OutputReader::read_to_end(UniqueFd pipe, OnLine on_line) {
  try {
    LineSplitter splitter([&](std::string line) {
      on_line(line);
      last_lines_.push_back(std::move(line));
      if (last_lines_.size() > tail_line_count) last_lines_.pop_front();
    });
    char buffer[read_buffer_bytes];
    while (true) {
      const ssize_t got = ::read(pipe.get(), buffer, sizeof buffer);
      if (got < 0 && errno == EINTR) continue;
      if (got <= 0) break;
      splitter.feed(std::string_view(buffer, static_cast<std::size_t>(got)));
    }
    splitter.finish();
  } catch (const std::exception&) {
    // Out of memory, most likely. The lines so far are no longer trusted, but the pipe is still
    // drained, or the installer would block on it.
    failed_ = true;
    discard_to_end(pipe.get());
  }
}

}  // namespace loomi::runtimes::installer
