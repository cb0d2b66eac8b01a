#include "native/lsp/service.h"

#include <vector>

#include <boost/asio/co_spawn.hpp>
#include <boost/asio/post.hpp>
#include <boost/asio/redirect_error.hpp>
#include <boost/asio/this_coro.hpp>
#include <boost/asio/use_awaitable.hpp>
#include <boost/json/object.hpp>
#include <boost/json/serialize.hpp>
#include <fmt/format.h>

#include "native/lsp/runtime.h"
#include "native/lsp/transport.h"
#include "native/lsp/types.h"

namespace quarnel::lsp {
namespace json = boost::json;
namespace asio = boost::asio;

LoopLimits limits_for_request_threads(std::size_t threads) {
  LoopLimits limits;
  limits.readers = std::max<std::size_t>(threads, 1);
  limits.readers_per_key = std::max<std::size_t>(limits.readers - 1, 1);
  return limits;
}

MessageLoop::MessageLoop(asio::any_io_executor executor, Router router, std::shared_ptr<const MessageSink> out,
                         LoopLimits limits)
    : executor_(executor), router_(std::move(router)), out_(std::move(out)), limits_(limits), wakeup_(executor) {}

void MessageLoop::push(InboundEvent event) {
  inbox_.push_back(std::move(event));
  wake();
}

void MessageLoop::output_room() {
  start_ready();
  wake();
}

bool MessageLoop::output_full() const { return unwritten_ && unwritten_() >= limits_.unwritten_output; }

bool MessageLoop::input_full() const {
  return output_full() || (!jobs_.empty() && accepted_bytes_ >= limits_.accepted_bytes);
}

void MessageLoop::wake() { wakeup_.cancel(); }

asio::awaitable<void> MessageLoop::wait() {
  wakeup_.expires_at(asio::steady_timer::time_point::max());
  boost::system::error_code ignored;
  co_await wakeup_.async_wait(asio::redirect_error(asio::use_awaitable, ignored));
}

void MessageLoop::send(std::string body) const {
  if (out_ && *out_) (*out_)(std::move(body));
}

asio::awaitable<int> MessageLoop::run() {
  auto self = shared_from_this();
  for (;;) {
    const bool full = input_full();
    if (!inbox_.empty() && full) {
      // Full: only cancellations are taken, since they may make room and
      // cannot wait behind the requests they cancel.
      take_cancellations();
    }
    if (inbox_.empty() || full) {
      co_await wait();
      continue;
    }
    InboundEvent event = std::move(inbox_.front());
    inbox_.pop_front();
    if (on_consumed_ && event.kind == InboundEvent::Kind::Message) on_consumed_();

    switch (event.kind) {
      case InboundEvent::Kind::End:
        // Let the requests already read finish and answer; the writers'
        // work is abandoned.
        end_service();
        while (jobs_.size() > running_writers_) co_await wait();
        co_return 0;
      case InboundEvent::Kind::HeaderError:
        send(serialize_notification(
            "window/logMessage",
            json::object{{"type", static_cast<int>(MessageType::Warning)},
                         {"message", fmt::format("Discarded unreadable input: {}", event.reason)}}));
        continue;
      case InboundEvent::Kind::Message:
        break;
    }
    IncomingMessage& message = event.message;
    if (message.kind == IncomingMessage::Kind::Notification && message.method == "exit") {
      // Calls still running are not waited for.
      exited_ = true;
      ending_ = true;
      if (on_end_) on_end_();
      co_return state_ == State::ShutDown ? 0 : 1;
    }
    handle_message(event);
  }
}

void MessageLoop::end_service() {
  ending_ = true;
  if (on_end_) on_end_();
  // The writers not started never run; the readers behind them, and behind
  // those running, start.
  std::vector<std::uint64_t> unstarted;
  for (const auto& [number, job] : jobs_)
    if (job.call.access == Access::Writer && job.phase != Phase::Running) unstarted.push_back(number);
  for (std::uint64_t number : unstarted) forget(number);
  std::vector<std::string> keys;
  for (const auto& [key, calls] : keys_) keys.push_back(key);
  for (const std::string& key : keys) advance(key);
  start_ready();
}

void MessageLoop::take_cancellations() {
  for (auto it = inbox_.begin(); it != inbox_.end();) {
    const IncomingMessage& message = it->message;
    if (it->kind == InboundEvent::Kind::Message && message.kind == IncomingMessage::Kind::Notification &&
        message.method == "$/cancelRequest") {
      if (on_consumed_) on_consumed_();
      json::value params = message.params;
      it = inbox_.erase(it);
      if (state_ != State::Uninitialized) cancel_request(params);
      // Cancelling an unread request may have changed the inbox.
      it = inbox_.begin();
    } else {
      ++it;
    }
  }
}

void MessageLoop::handle_message(InboundEvent& event) {
  IncomingMessage& message = event.message;
  switch (message.kind) {
    case IncomingMessage::Kind::Invalid:
      send(serialize_error(message.id, message.error));
      return;
    case IncomingMessage::Kind::Response:
      return;  // the server sends no requests, so no answer is awaited
    case IncomingMessage::Kind::Request:
      handle_request(message, event.bytes, event.overtaken);
      return;
    case IncomingMessage::Kind::Notification:
      handle_notification(message, event.bytes, event.overtaken);
      return;
  }
}

void MessageLoop::handle_request(IncomingMessage& message, std::size_t bytes, bool overtaken) {
  const bool is_initialize = message.method == "initialize";
  if (state_ == State::Uninitialized && !is_initialize) {
    send(serialize_error(message.id, ErrorCode::ServerNotInitialized));
    return;
  }
  const bool shut_down = state_ == State::ShutDown && !overtaken;
  if ((state_ != State::Uninitialized && is_initialize) || shut_down) {
    send(serialize_error(message.id, ErrorCode::InvalidRequest));
    return;
  }
  auto route = router_.find(message.method);
  if (route == router_.end() || route->second.kind != MethodKind::Request) {
    send(serialize_error(message.id, ErrorCode::MethodNotFound));
    return;
  }
  Job job{message.id, true, false, Phase::Waiting, bytes, {}};
  try {
    job.call = route->second.prepare(message.params);
  } catch (const InvalidParams&) {
    send(serialize_error(message.id, ErrorCode::InvalidParams));
    return;
  } catch (const std::exception&) {
    send(serialize_error(message.id, ErrorCode::InternalError));
    return;
  }
  if (is_initialize) state_ = State::Initialized;
  if (message.method == "shutdown") state_ = State::ShutDown;
  accept(std::move(job));
}

void MessageLoop::handle_notification(IncomingMessage& message, std::size_t bytes, bool overtaken) {
  // Before "initialize" notifications are dropped; after "shutdown" all but
  // cancellations, since the requests taken in before it still run.
  if (state_ == State::Uninitialized) return;
  if (message.method == "$/cancelRequest") {
    cancel_request(message.params);
    return;
  }
  if (state_ == State::ShutDown && !overtaken) return;
  auto route = router_.find(message.method);
  if (route == router_.end() || route->second.kind != MethodKind::Notification) return;
  Job job{nullptr, false, false, Phase::Waiting, bytes, {}};
  try {
    job.call = route->second.prepare(message.params);
  } catch (const std::exception& error) {
    // A notification has no answer to carry the error: the log says what
    // was dropped, since a lost change leaves the document out of step.
    send(serialize_notification(
        "window/logMessage",
        json::object{{"type", static_cast<int>(MessageType::Warning)},
                     {"message", fmt::format("Ignored {}: {}", message.method, error.what())}}));
    return;
  }
  accept(std::move(job));
}

void MessageLoop::cancel_request(const json::value& params) {
  const json::object* object = params.if_object();
  const json::value* id = object ? object->if_contains("id") : nullptr;
  if (!id) return;
  for (auto& [number, job] : jobs_) {
    if (!job.is_request || job.cancelled || job.id.value != *id) continue;
    send(serialize_error(job.id, ErrorCode::RequestCancelled));
    if (job.phase == Phase::Running) {
      // The handler runs on; its answer is dropped in favour of this one.
      job.cancelled = true;
    } else {
      // Still waiting: it never runs.
      forget(number);
      start_ready();
      wake();
    }
    return;
  }
  cancel_unread_request(*id);
}

bool MessageLoop::cancel_unread_request(const json::value& id) {
  for (auto it = inbox_.begin(); it != inbox_.end(); ++it) {
    if (it->kind != InboundEvent::Kind::Message || it->message.kind != IncomingMessage::Kind::Request ||
        it->message.id.value != id)
      continue;
    if (on_consumed_) on_consumed_();
    const RequestId cancelled = std::move(it->message.id);
    inbox_.erase(it);
    send(serialize_error(cancelled, ErrorCode::RequestCancelled));
    return true;
  }
  return false;
}

void MessageLoop::accept(Job job) {
  const std::uint64_t number = next_number_++;
  Job& accepted = jobs_.emplace(number, std::move(job)).first->second;
  accepted_bytes_ += accepted.bytes;
  accepted_since_given_back_ += accepted.bytes;
  if (!accepted.call.order_key) {
    make_ready(number);
    start_ready();
    return;
  }
  const std::string key = *accepted.call.order_key;
  std::deque<std::uint64_t>& calls = keys_[key];
  if (accepted.call.access == Access::Writer && !calls.empty()) {
    PreparedCall& last = jobs_.at(calls.back()).call;
    if (last.access == Access::Writer && last.superseded) last.superseded->store(true);
  }
  calls.push_back(number);
  advance(key);
  start_ready();
}

void MessageLoop::advance(const std::string& key) {
  auto found = keys_.find(key);
  if (found == keys_.end()) return;
  const std::deque<std::uint64_t>& calls = found->second;
  // The readers of the key that run or are ready: they come first, since
  // readers become ready in arrival order.
  std::size_t readers = 0;
  for (std::size_t i = 0; i < calls.size(); ++i) {
    Job& job = jobs_.at(calls[i]);
    if (job.call.access == Access::Writer) {
      // Once the connection has ended, a running writer's work is abandoned.
      if (ending_) continue;
      if (i == 0 && job.phase == Phase::Waiting) make_ready(calls[i]);
      // Nothing behind a writer starts before it has completed.
      return;
    }
    if (job.phase == Phase::Waiting) {
      if (readers >= limits_.readers_per_key) return;
      make_ready(calls[i]);
    }
    ++readers;
  }
}

void MessageLoop::make_ready(std::uint64_t number) {
  Job& job = jobs_.at(number);
  job.phase = Phase::Ready;
  (job.call.access == Access::Writer ? ready_writers_ : ready_readers_).push_back(number);
}

void MessageLoop::start_ready() {
  while (running_writers_ < limits_.writers && !ready_writers_.empty()) {
    const std::uint64_t number = ready_writers_.front();
    ready_writers_.pop_front();
    ++running_writers_;
    start(number);
  }
  // A reader's answer adds to the output; none starts while the output is
  // full (a writer's publications replace their own).
  while (running_readers_ < limits_.readers && !ready_readers_.empty() && !output_full()) {
    const std::uint64_t number = ready_readers_.front();
    ready_readers_.pop_front();
    ++running_readers_;
    start(number);
  }
}

void MessageLoop::start(std::uint64_t number) {
  Job& job = jobs_.at(number);
  job.phase = Phase::Running;
  asio::co_spawn(executor_, job.call.run(),
                 [self = shared_from_this(), number](std::exception_ptr error, Answer result) {
                   self->finish(number, error, std::move(result));
                 });
}

void MessageLoop::forget(std::uint64_t number) {
  auto found = jobs_.find(number);
  if (found == jobs_.end()) return;
  std::optional<std::string> key = found->second.call.order_key;
  if (found->second.phase == Phase::Ready) {
    std::erase(found->second.call.access == Access::Writer ? ready_writers_ : ready_readers_, number);
  }
  accepted_bytes_ -= found->second.bytes;
  jobs_.erase(found);
  if (jobs_.empty() && accepted_since_given_back_ >= GIVE_BACK_AFTER_BYTES) {
    // The messages of a burst are freed among blocks still in use: the
    // allocator would keep them.
    accepted_since_given_back_ = 0;
    give_back_free_memory();
  }
  if (!key) return;
  auto calls = keys_.find(*key);
  if (calls == keys_.end()) return;
  std::erase(calls->second, number);
  if (calls->second.empty()) {
    keys_.erase(calls);
  } else {
    advance(*key);
  }
}

void MessageLoop::finish(std::uint64_t number, std::exception_ptr error, Answer result) {
  auto found = jobs_.find(number);
  if (found == jobs_.end()) return;
  const Job& job = found->second;
  if (job.is_request && !job.cancelled) {
    send(error ? serialize_error(job.id, ErrorCode::InternalError) : serialize_response(job.id, std::move(result)));
  }
  --(job.call.access == Access::Writer ? running_writers_ : running_readers_);
  forget(number);
  start_ready();
  wake();
}

asio::awaitable<ServeOutcome> serve(int in_fd, int out_fd, std::function<Service(ClientHandle)> build_service,
                                    LoopLimits limits) {
  auto executor = co_await asio::this_coro::executor;
  // Client handles may outlive the loop (background tasks keep copies); once
  // the writer is closed what they send is dropped.
  auto writer = std::make_shared<StreamWriter>(out_fd);
  auto sink = std::make_shared<const MessageSink>([writer](std::string body) { writer->push(std::move(body)); });
  auto superseding = std::make_shared<const SupersedingSink>(
      [writer](std::string key, std::string body) { writer->push_replacing(std::move(key), std::move(body)); });
  Service service = build_service(ClientHandle(sink, superseding));
  auto loop = std::make_shared<MessageLoop>(executor, std::move(service.routes), sink, limits);
  loop->set_on_end(std::move(service.on_end));

  // The reader posts each event to the loop's executor; the loop returns the
  // reader's credit when it takes a message.
  std::weak_ptr<MessageLoop> weak_loop = loop;
  StreamReader reader(in_fd, [executor, weak_loop](InboundEvent event) {
    asio::post(executor, [weak_loop, event = std::move(event)]() mutable {
      if (auto loop = weak_loop.lock()) loop->push(std::move(event));
    });
  });
  loop->set_on_consumed([&reader] { reader.release(); });
  // The loop holds back input and requests while the output waits; the
  // writer tells it when the output has fallen below the limit again.
  loop->set_output_gauge([writer] { return writer->unwritten(); });
  writer->watch(limits.unwritten_output, [executor, weak_loop] {
    asio::post(executor, [weak_loop] {
      if (auto loop = weak_loop.lock()) loop->output_room();
    });
  });

  const int status = co_await loop->run();
  loop->set_on_consumed(nullptr);
  reader.stop();
  writer->close();
  co_return ServeOutcome{status, loop->exited() || loop->abandoned_work()};
}

}  // namespace quarnel::lsp
