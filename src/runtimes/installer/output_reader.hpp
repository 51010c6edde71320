#pragma once

// One thread per output pipe of the installer. It reads the pipe to its end whatever arrives, so
// the installer can never stall on a full pipe, hands each line on as it completes (the progress
// event goes out before the line is kept), and keeps the last lines for the result.

#include <deque>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "runtimes/installer/unique_fd.hpp"

namespace loomi::runtimes::installer {

class OutputReader {
 public:
  using OnLine = std::function<void(const std::string& line)>;

  // Starts reading `pipe` at once; the reader owns it from then on.
  OutputReader(UniqueFd pipe, OnLine on_line);
  OutputReader(const OutputReader&) = delete;
  OutputReader& operator=(const OutputReader&) = delete;
  // Joins, if that has not happened yet.
  ~OutputReader();

  // Waits for the end of the stream and answers the last lines it carried, oldest first. A
  // reader that failed on its way answers no lines.
  std::vector<std::string> join();

 private:
  void read_to_end(UniqueFd pipe, OnLine on_line);

  std::deque<std::string> last_lines_;
  bool failed_ = false;
  std::thread thread_;  // last: starts once everything it uses exists
};

}  // namespace loomi::runtimes::installer
