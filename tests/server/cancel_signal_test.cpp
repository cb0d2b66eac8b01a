/*
 * Tests a cancel signal split into a sender and a receiver, waited on through Asio handlers bound
 * to a test io_context. A wait completes with no error once the sender sends or is destroyed, and
 * also when the send came before the wait, but never before either. A value seen by one wait does
 * not wake the next. A send on another thread wakes an io_context blocked in run_one_for. An Asio
 * cancellation ends a wait with operation_aborted. A send after the receiver is destroyed does
 * nothing observable.
 */
#include "native/server/cancel_signal.h"

#include <chrono>
#include <optional>
#include <thread>

#include <boost/asio/io_context.hpp>
#include <boost/asio/bind_cancellation_slot.hpp>
#include <boost/asio/bind_executor.hpp>
#include <boost/asio/cancellation_signal.hpp>
#include <boost/asio/executor_work_guard.hpp>
#include <gtest/gtest.h>

namespace quarnel {
namespace {

namespace asio = boost::asio;
using namespace std::chrono_literals;

// Records the error code of one completed wait; result stays empty while the wait is still
// pending.
struct Waiter {
  asio::io_context io;
  std::optional<boost::system::error_code> result;

  void wait_on(CancelReceiver& receiver) {
    receiver.async_wait(asio::bind_executor(io, [this](boost::system::error_code ec) { result = ec; }));
  }
  // restart lets poll run again after an earlier poll has stopped the io_context. poll runs only
  // ready handlers and never blocks, so a wait that has not completed leaves result empty.
  void settle() {
    io.restart();
    io.poll();
  }
};

TEST(CancelSignalTest, WaitEndsOnSendOrDropButNotBefore) {
  enum class Action { None, Send, Drop, SendBeforeWait };
  struct Case {
    Action action;
    bool completes;
  };
  const Case cases[] = {
      {Action::None, false}, {Action::Send, true}, {Action::Drop, true}, {Action::SendBeforeWait, true}};
  for (const Case& c : cases) {
    Waiter w;  // outlives the signal, which completes waits on it
    auto [sender, receiver] = make_cancel_signal();
    // Held in an optional so that the Drop case can destroy the sender before settling.
    std::optional<CancelSender> held(std::move(sender));
    if (c.action == Action::SendBeforeWait) held->send(true);
    w.wait_on(receiver);
    if (c.action == Action::Send) held->send(true);
    if (c.action == Action::Drop) held.reset();
    w.settle();
    EXPECT_EQ(w.result.has_value(), c.completes) << static_cast<int>(c.action);
    if (w.result) {
      EXPECT_FALSE(*w.result);
    }
  }
}

// A value consumed by one wait is not delivered again: the second wait stays pending until a new
// send.
TEST(CancelSignalTest, SeenValueDoesNotWakeAgain) {
  Waiter w;
  auto [sender, receiver] = make_cancel_signal();
  sender.send(true);
  w.wait_on(receiver);
  w.settle();
  ASSERT_TRUE(w.result);
  w.result.reset();
  w.wait_on(receiver);
  w.settle();
  EXPECT_FALSE(w.result);
  sender.send(true);
  w.settle();
  EXPECT_TRUE(w.result);
}

TEST(CancelSignalTest, SendFromAnotherThreadWakesWaiter) {
  Waiter w;
  auto [sender, receiver] = make_cancel_signal();
  auto guard = asio::make_work_guard(w.io);
  w.wait_on(receiver);
  std::thread other([&sender] {
    std::this_thread::sleep_for(20ms);
    sender.send(true);
  });
  // The work guard keeps run_one_for waiting for the handler. The 5 s bound ends the test if the
  // send never wakes it.
  w.io.run_one_for(5s);
  other.join();
  EXPECT_TRUE(w.result);
}

TEST(CancelSignalTest, CancelledWaitCompletesAborted) {
  Waiter w;
  auto [sender, receiver] = make_cancel_signal();
  asio::cancellation_signal cancel;
  receiver.async_wait(asio::bind_cancellation_slot(
      cancel.slot(), asio::bind_executor(w.io, [&w](boost::system::error_code ec) { w.result = ec; })));
  cancel.emit(asio::cancellation_type::terminal);
  w.settle();
  ASSERT_TRUE(w.result);
  EXPECT_EQ(*w.result, asio::error::operation_aborted);
  sender.send(true);  // nothing is waiting any more
}

TEST(CancelSignalTest, SendAfterReceiverIsGoneDoesNothing) {
  auto [sender, receiver] = make_cancel_signal();
  { CancelReceiver gone(std::move(receiver)); }
  sender.send(true);
  SUCCEED();
}

}  // namespace
}  // namespace quarnel
