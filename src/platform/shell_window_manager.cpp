/*
 * Wraps each window request in a task for the shell's UI thread. Requests with an answer go
 * through on_ui_thread, which suspends the coroutine and posts the answer back to its executor; a
 * close request is handed over and reported as done at once. The tasks hold a reference to the
 * Shell, which must outlive them.
 */
#include "platform/shell_window_manager.hpp"

#include <boost/asio/async_result.hpp>
#include <boost/asio/post.hpp>
#include <boost/asio/this_coro.hpp>
#include <boost/asio/use_awaitable.hpp>
#include <memory>

namespace loomi::platform {

namespace {

namespace asio = boost::asio;

// Runs `work` on the shell's UI thread. `work` receives a function to call, exactly once and on
// that thread, with the answer; the waiting coroutine then resumes on its own executor.
template <class Answer, class Work>
asio::awaitable<Answer> on_ui_thread(Shell& shell, Work work) {
  auto executor = co_await asio::this_coro::executor;
  auto initiation = [&shell, executor, work = std::move(work)](auto handler) mutable {
    // The coroutine's handler can only be moved, while dispatch_to_ui takes a std::function, which
    // needs a copyable callable; sharing the handler makes the closures copyable.
    auto waiting = std::make_shared<decltype(handler)>(std::move(handler));
    auto answer = [executor, waiting](Answer value) {
      // Posting keeps the coroutine from continuing on the UI thread. The handler is moved out on
      // use, so a second answer would call an empty one.
      asio::post(executor, [waiting, value = std::move(value)]() mutable { (*waiting)(std::move(value)); });
    };
    shell.dispatch_to_ui([work, answer]() mutable { work(answer); });
  };
  co_return co_await asio::async_initiate<decltype(asio::use_awaitable), void(Answer)>(
      std::move(initiation), asio::use_awaitable);
}

}  // namespace

asio::awaitable<std::expected<void, std::string>> ShellWindowManager::open_or_focus(WindowOptions options) {
  using Answer = std::expected<void, std::string>;
  Shell& shell = shell_;
  auto work = [&shell, options](auto answer) {
    if (shell.focus_window(options.label)) return answer(Answer());
    // The answer waits for the load callback, which also runs if the window closes early. A failed
    // open is answered below instead, so the shell must not run the callback in that case.
    auto opened = shell.open_window(options, [answer] { answer(Answer()); });
    if (!opened) answer(Answer(std::unexpected(opened.error())));
  };
  co_return co_await on_ui_thread<Answer>(shell_, std::move(work));
}

std::expected<void, std::string> ShellWindowManager::request_close(std::string label) {
  Shell& shell = shell_;
  // Capturing the shell and a copy of the label, not `this`, lets the task run after this manager
  // is gone.
  shell_.dispatch_to_ui([&shell, label] { shell.request_close(label); });
  return {};
}

asio::awaitable<std::expected<std::optional<bool>, std::string>> ShellWindowManager::toggle_always_on_top(
    std::string label) {
  using Answer = std::expected<std::optional<bool>, std::string>;
  Shell& shell = shell_;
  // A missing window gives a successful answer holding an empty optional, not an error.
  auto work = [&shell, label](auto answer) { answer(Answer(shell.toggle_always_on_top(label))); };
  co_return co_await on_ui_thread<Answer>(shell_, std::move(work));
}

}  // namespace loomi::platform
