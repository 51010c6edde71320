#pragma once

#include <curl/curl.h>

#include <boost/asio/any_io_executor.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/asio/strand.hpp>
#include <expected>
#include <memory>
#include <unordered_map>

#include "loomi/net/failure.hpp"

namespace loomi::net::detail {

// One curl multi handle driven by Asio: curl tells us which sockets to watch and when
// its timer is due; we wait with Asio and call back into curl. Every call into the multi
// handle, and every curl callback, happens on the strand, so the executor may be run
// by any number of threads.
class CurlMulti : public std::enable_shared_from_this<CurlMulti> {
 public:
  using Strand = boost::asio::strand<boost::asio::any_io_executor>;

  explicit CurlMulti(boost::asio::any_io_executor executor);
  CurlMulti(const CurlMulti&) = delete;
  CurlMulti& operator=(const CurlMulti&) = delete;
  ~CurlMulti();

  const Strand& strand() const { return strand_; }
  const boost::asio::any_io_executor& executor() const { return executor_; }

  // On the strand only. The easy handle's CURLOPT_PRIVATE must point at its Transfer.
  std::expected<void, Failure> add(CURL* easy);
  void remove(CURL* easy);

  // Installed on every easy handle (CURLOPT_CLOSESOCKETFUNCTION, data = this multi), so
  // we stop watching a socket before its descriptor number can be reused.
  static int close_socket(void* clientp, curl_socket_t socket);

 private:
  struct Watch;

  static int on_socket(CURL* easy, curl_socket_t socket, int what, void* userp, void* socketp);
  static int on_timer(CURLM* multi, long timeout_ms, void* userp);

  void update_watch(curl_socket_t socket, int what, void* socketp);
  void forget(curl_socket_t socket);
  void arm(curl_socket_t socket, const std::shared_ptr<Watch>& watch);
  void on_ready(curl_socket_t socket, const std::shared_ptr<Watch>& watch, int direction,
                boost::system::error_code ec);
  void set_timer(long timeout_ms);
  void drive(curl_socket_t socket, int select);
  void finish_completed();

  boost::asio::any_io_executor executor_;
  Strand strand_;
  boost::asio::steady_timer timer_;
  CURLM* multi_ = nullptr;
  std::unordered_map<curl_socket_t, std::shared_ptr<Watch>> watches_;
  bool closing_ = false;
};

}  // namespace loomi::net::detail
