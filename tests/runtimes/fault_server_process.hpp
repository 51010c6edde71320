#pragma once

// The Python fault server (tests/support/fault_server.py) as a child process of a C++ test, for
// faults a C++ fake cannot script (a reset inside the headers, a gzip body that does not inflate,
// TLS with an untrusted certificate). It serves its script from construction until finish().

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <stdexcept>
#include <string>
#include <vector>

#include "loomi/json/json.hpp"

namespace loomi::testing {

class FaultServerProcess {
 public:
  // `script`: a JSON array of the server's answers (see fault_server_cli.py).
  FaultServerProcess(const Json& script, bool tls) {
    std::vector<std::string> words = {"python3", LOOMI_FAULT_SERVER_CLI, to_json_text(script)};
    if (tls) words.emplace_back("--tls");
    std::vector<char*> argv;
    for (auto& word : words) argv.push_back(word.data());
    argv.push_back(nullptr);

    // Close-on-exec, so that a server started meanwhile for another row does not hold this one's
    // input open (the server stops when its input ends).
    int to_child[2];
    int from_child[2];
    if (::pipe2(to_child, O_CLOEXEC) != 0 || ::pipe2(from_child, O_CLOEXEC) != 0) throw std::runtime_error("pipe failed");
    pid_ = ::fork();
    if (pid_ < 0) throw std::runtime_error("fork failed");
    if (pid_ == 0) {
      ::dup2(to_child[0], STDIN_FILENO);
      ::dup2(from_child[1], STDOUT_FILENO);
      ::close(to_child[1]);
      ::close(from_child[0]);
      ::execvp("python3", argv.data());
      ::_exit(127);
    }
    ::close(to_child[0]);
    ::close(from_child[1]);
    input_ = to_child[1];
    output_ = from_child[0];
    port_ = std::stoi(read_line());
  }
  FaultServerProcess(const FaultServerProcess&) = delete;
  FaultServerProcess& operator=(const FaultServerProcess&) = delete;
  ~FaultServerProcess() {
    if (pid_ <= 0) return;
    ::kill(pid_, SIGKILL);
    close_input();
    ::close(output_);
    ::waitpid(pid_, nullptr, 0);
  }

  int port() const { return port_; }
  std::string url(const std::string& scheme, const std::string& path) const {
    return scheme + "://127.0.0.1:" + std::to_string(port_) + path;
  }

  // Stops the server; answers how many requests reached it.
  std::size_t finish() {
    close_input();
    const std::size_t requests = std::stoul(read_line());
    ::waitpid(pid_, nullptr, 0);
    ::close(output_);
    pid_ = 0;
    return requests;
  }

 private:
  std::string read_line() {
    std::string line;
    char c = 0;
    while (::read(output_, &c, 1) == 1 && c != '\n') line.push_back(c);
    if (line.empty()) throw std::runtime_error("the fault server did not start");
    return line;
  }
  void close_input() {
    if (input_ >= 0) ::close(input_);
    input_ = -1;
  }

  pid_t pid_ = 0;
  int input_ = -1;
  int output_ = -1;
  int port_ = 0;
};

}  // namespace loomi::testing
