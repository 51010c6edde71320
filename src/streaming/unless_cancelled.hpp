#pragma once

// Races one step of a stream task against the Stop signal: the step's result, or nothing once
// the signal is raised. The losing side is cancelled, so a read that waits for a silent server
// gives up at once instead of at the server's next word.

#include <boost/asio/awaitable.hpp>
#include <boost/asio/experimental/awaitable_operators.hpp>
#include <optional>
#include <utility>
#include <variant>

#include "streaming/cancel_signal.hpp"

namespace loomi::streaming {

template <class T>
boost::asio::awaitable<std::optional<T>> unless_cancelled(boost::asio::awaitable<T> step,
                                                          CancelSignal& signal) {
  using namespace boost::asio::experimental::awaitable_operators;
  if (signal.raised()) co_return std::nullopt;
  auto stop = signal.wait();
  auto raced = co_await (std::move(step) || std::move(stop));
  if (raced.index() != 0) co_return std::nullopt;
  co_return std::optional<T>(std::move(std::get<0>(raced)));
}

}  // namespace loomi::streaming
