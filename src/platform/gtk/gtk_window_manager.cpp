/*
 * Lets coroutines use windows that belong to the GTK thread. A method packs the shell pointer and
 * its arguments into a piece of work, and on_main_loop posts it and suspends the caller until the
 * work hands back an answer. Closing skips that round trip because nobody waits for its outcome.
 */
#include "platform/gtk/gtk_window_manager.hpp"

#include <boost/asio/async_result.hpp>
#include <boost/asio/post.hpp>
#include <boost/asio/this_coro.hpp>
#include <boost/asio/use_awaitable.hpp>
#include <memory>

#include "platform/gtk/gtk_shell.hpp"
#include "platform/gtk/main_thread.hpp"

namespace loomi::platform::gtk {

namespace {

namespace asio = boost::asio;

// Runs `work` on the main loop. `work` receives a function to call, exactly once and on the main
// thread, with the answer; the waiting coroutine then resumes on its own executor.
template <class Answer, class Work>
asio::awaitable<Answer> on_main_loop(Work work) {
  auto executor = co_await asio::this_coro::executor;
  auto initiation = [executor, work = std::move(work)](auto handler) mutable {
    // A posted task is a std::function, which must be copyable, and the completion handler can
    // only be moved; sharing it satisfies both.
    auto waiting = std::make_shared<decltype(handler)>(std::move(handler));
    auto answer = [executor, waiting](Answer value) {
      // Calling the handler directly would resume the coroutine on the GTK thread.
      asio::post(executor, [waiting, value = std::move(value)]() mutable { (*waiting)(std::move(value)); });
    };
    main_thread().post([work, answer]() mutable { work(answer); });
  };
  co_return co_await asio::async_initiate<decltype(asio::use_awaitable), void(Answer)>(
      std::move(initiation), asio::use_awaitable);
}

}  // namespace

asio::awaitable<std::expected<void, std::string>> GtkWindowManager::open_or_focus(WindowOptions options) {
  using Answer = std::expected<void, std::string>;
  GtkShell* shell = shell_;
  // Named, not a temporary inside co_await: g++ 12 mishandles those.
  auto work = [shell, options](auto answer) {
    if (shell == nullptr) return answer(Answer(std::unexpected("the window system is not running")));
    if (shell->focus_window(options.label)) return answer(Answer());
    // A new window answers only once its page has loaded, so the caller waits until then. Since
    // just one answer is allowed, open_window must not call back after it has failed.
    auto opened = shell->open_window(options, [answer] { answer(Answer()); });
    if (!opened) answer(Answer(std::unexpected(opened.error())));
  };
  co_return co_await on_main_loop<Answer>(std::move(work));
}

std::expected<void, std::string> GtkWindowManager::request_close(std::string label) {
  GtkShell* shell = shell_;
  main_thread().post([shell, label] {
    if (shell != nullptr) shell->request_close(label);
  });
  // Success means only that the request was queued: an unknown label or an unattached shell goes
  // unreported.
  return {};
}

asio::awaitable<std::expected<std::optional<bool>, std::string>> GtkWindowManager::toggle_always_on_top(
    std::string label) {
  using Answer = std::expected<std::optional<bool>, std::string>;
  GtkShell* shell = shell_;
  auto work = [shell, label](auto answer) {
    // No such window is an empty optional, not an error; otherwise the answer is the state after
    // the toggle.
    answer(Answer(shell == nullptr ? std::nullopt : shell->toggle_always_on_top(label)));
  };
  co_return co_await on_main_loop<Answer>(std::move(work));
}

}  // namespace loomi::platform::gtk
