#pragma once

// A cancellation signal: a cell of one value shared by one sender and one
// receiver, safe to use from two threads. Sending a value, or dropping the
// sender, completes the receiver's wait; the value itself is never read.

#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <utility>

#include <functional>

#include <boost/asio/associated_cancellation_slot.hpp>
#include <boost/asio/associated_executor.hpp>
#include <boost/asio/async_result.hpp>
#include <boost/asio/error.hpp>
#include <boost/asio/cancellation_type.hpp>
#include <boost/asio/post.hpp>
#include <boost/system/error_code.hpp>

namespace quarnel {

struct CancelCell {
  // A waiting receiver's completion; posts to the waiter's own executor.
  using Handler = std::function<void(boost::system::error_code)>;
  std::mutex mutex;
  bool value = false;
  std::uint64_t version = 0;
  bool closed = false;
  std::uint64_t seen_version = 0;  // the receiver's
  bool receiver_alive = true;
  std::optional<Handler> waiter;
};

class CancelSender {
 public:
  explicit CancelSender(std::shared_ptr<CancelCell> cell) : cell_(std::move(cell)) {}
  CancelSender(CancelSender&&) noexcept = default;
  CancelSender& operator=(CancelSender&& other) noexcept;
  CancelSender(const CancelSender&) = delete;
  CancelSender& operator=(const CancelSender&) = delete;
  // Dropping the sender closes the cell.
  ~CancelSender();

  // Stores the value and wakes the receiver; does nothing once the receiver
  // is gone.
  void send(bool value) const;

 private:
  void close();
  std::shared_ptr<CancelCell> cell_;
};

class CancelReceiver {
 public:
  explicit CancelReceiver(std::shared_ptr<CancelCell> cell);
  CancelReceiver(CancelReceiver&&) noexcept = default;
  CancelReceiver& operator=(CancelReceiver&&) noexcept = default;
  CancelReceiver(const CancelReceiver&) = delete;
  CancelReceiver& operator=(const CancelReceiver&) = delete;
  ~CancelReceiver();

  // Completes when a value has been sent since the last completed wait (or
  // since the cell was made), or when the sender has been dropped. Completes
  // with operation_aborted when its cancellation slot is triggered.
  template <typename Token>
  auto async_wait(Token&& token) {
    return boost::asio::async_initiate<Token, void(boost::system::error_code)>(
        [this](auto handler) {
          auto slot = boost::asio::get_associated_cancellation_slot(handler);
          auto executor = boost::asio::get_associated_executor(handler);
          auto shared = std::make_shared<decltype(handler)>(std::move(handler));
          CancelCell::Handler complete = [shared, executor](boost::system::error_code ec) {
            boost::asio::post(executor, [shared, ec] { std::move(*shared)(ec); });
          };
          if (!start_wait(complete) || !slot.is_connected()) return;
          slot.assign([cell = cell_](boost::asio::cancellation_type) { abort_wait(*cell); });
        },
        token);
  }

 private:
  // Stores the completion, or completes it at once when the cell has changed
  // or is closed; returns whether it was stored.
  bool start_wait(const CancelCell::Handler& complete);
  static void abort_wait(CancelCell& cell);
  std::shared_ptr<CancelCell> cell_;
};

// A fresh signal: the value false, version 0, open.
std::pair<CancelSender, CancelReceiver> make_cancel_signal();

}  // namespace quarnel
