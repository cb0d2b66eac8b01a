#include "native/lsp/service.h"

#include <boost/asio/co_spawn.hpp>
#include <boost/asio/post.hpp>
#include <boost/asio/redirect_error.hpp>
#include <boost/asio/this_coro.hpp>
#include <boost/asio/use_awaitable.hpp>
#include <boost/json/object.hpp>
#include <boost/json/serialize.hpp>
#include <fmt/format.h>

#include "native/lsp/transport.h"
#include "native/lsp/types.h"

namespace quarnel::lsp {
namespace json = boost::json;
namespace asio = boost::asio;

MessageLoop::MessageLoop(asio::any_io_executor executor, Router router, std::shared_ptr<const MessageSink> out,
                         std::size_t max_in_progress)
    : executor_(executor),
      router_(std::move(router)),
      out_(std::move(out)),
      max_in_progress_(max_in_progress),
      wakeup_(executor) {}

void MessageLoop::push(InboundEvent event) {
  inbox_.push_back(std::move(event));
  wake();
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
    while (inbox_.empty()) co_await wait();
    InboundEvent event = std::move(inbox_.front());
    inbox_.pop_front();
    if (on_consumed_ && event.kind == InboundEvent::Kind::Message) on_consumed_();

    switch (event.kind) {
      case InboundEvent::Kind::End:
        // Let what was already read finish and answer.
        while (in_progress_ > 0) co_await wait();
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
      co_return state_ == State::ShutDown ? 0 : 1;
    }
    if (needs_slot(message)) {
      while (in_progress_ >= max_in_progress_) {
        // Cancellations cannot wait behind the requests they cancel.
        take_cancellations();
        co_await wait();
      }
    }
    handle_message(std::move(message));
  }
}

bool MessageLoop::needs_slot(const IncomingMessage& message) {
  if (message.kind == IncomingMessage::Kind::Request) return true;
  return message.kind == IncomingMessage::Kind::Notification && message.method != "$/cancelRequest";
}

void MessageLoop::take_cancellations() {
  for (auto it = inbox_.begin(); it != inbox_.end();) {
    const IncomingMessage& message = it->message;
    if (it->kind == InboundEvent::Kind::Message && message.kind == IncomingMessage::Kind::Notification &&
        message.method == "$/cancelRequest") {
      if (on_consumed_) on_consumed_();
      if (state_ == State::Initialized) cancel_request(message.params);
      it = inbox_.erase(it);
    } else {
      ++it;
    }
  }
}

void MessageLoop::handle_message(IncomingMessage message) {
  switch (message.kind) {
    case IncomingMessage::Kind::Invalid:
      send(serialize_error(message.id, message.error));
      return;
    case IncomingMessage::Kind::Response:
      return;  // the server sends no requests, so no answer is awaited
    case IncomingMessage::Kind::Request:
      handle_request(message);
      return;
    case IncomingMessage::Kind::Notification:
      handle_notification(message);
      return;
  }
}

void MessageLoop::handle_request(IncomingMessage& message) {
  const bool is_initialize = message.method == "initialize";
  if (state_ == State::Uninitialized && !is_initialize) {
    send(serialize_error(message.id, ErrorCode::ServerNotInitialized));
    return;
  }
  if ((state_ == State::Initialized && is_initialize) || state_ == State::ShutDown) {
    send(serialize_error(message.id, ErrorCode::InvalidRequest));
    return;
  }
  auto route = router_.find(message.method);
  if (route == router_.end() || route->second.kind != MethodKind::Request) {
    send(serialize_error(message.id, ErrorCode::MethodNotFound));
    return;
  }
  Job job{message.id, true, {}};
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
  requests_[json::serialize(message.id)] = false;
  start(std::move(job));
}

void MessageLoop::handle_notification(IncomingMessage& message) {
  // Before "initialize" and after "shutdown" notifications are dropped.
  if (state_ != State::Initialized) return;
  if (message.method == "$/cancelRequest") {
    cancel_request(message.params);
    return;
  }
  auto route = router_.find(message.method);
  if (route == router_.end() || route->second.kind != MethodKind::Notification) return;
  Job job{nullptr, false, {}};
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
  start(std::move(job));
}

void MessageLoop::cancel_request(const json::value& params) {
  const json::object* object = params.if_object();
  const json::value* id = object ? object->if_contains("id") : nullptr;
  if (!id) return;
  auto it = requests_.find(json::serialize(*id));
  if (it == requests_.end() || it->second) return;
  // The handler runs on; its answer is dropped in favour of this one.
  it->second = true;
  send(serialize_error(*id, ErrorCode::RequestCancelled));
}

void MessageLoop::start(Job job) {
  ++in_progress_;
  if (job.call.sequence_key) {
    auto [it, first] = sequences_.try_emplace(*job.call.sequence_key);
    if (!first) {
      it->second.push_back(std::move(job));
      return;
    }
  }
  spawn(std::move(job));
}

void MessageLoop::spawn(Job job) {
  auto run = job.call.run;
  asio::co_spawn(executor_, run(),
                 [self = shared_from_this(), job = std::move(job)](std::exception_ptr error, json::value result) {
                   self->finish(job, error, std::move(result));
                 });
}

void MessageLoop::finish(const Job& job, std::exception_ptr error, json::value result) {
  if (job.is_request) {
    auto it = requests_.find(json::serialize(job.id));
    bool cancelled = it != requests_.end() && it->second;
    if (it != requests_.end()) requests_.erase(it);
    if (!cancelled) {
      send(error ? serialize_error(job.id, ErrorCode::InternalError) : serialize_response(job.id, result));
    }
  }
  if (job.call.sequence_key) {
    auto it = sequences_.find(*job.call.sequence_key);
    if (it != sequences_.end()) {
      if (it->second.empty()) {
        sequences_.erase(it);
      } else {
        Job next = std::move(it->second.front());
        it->second.pop_front();
        spawn(std::move(next));
      }
    }
  }
  --in_progress_;
  wake();
}

asio::awaitable<int> serve(int in_fd, int out_fd, std::function<Router(ClientHandle)> build_service) {
  auto executor = co_await asio::this_coro::executor;
  // Client handles may outlive the loop (background tasks keep copies); once
  // the writer is closed what they send is dropped.
  auto writer = std::make_shared<StreamWriter>(out_fd);
  auto sink = std::make_shared<const MessageSink>([writer](std::string body) { writer->push(std::move(body)); });
  auto loop = std::make_shared<MessageLoop>(executor, build_service(ClientHandle(sink)), sink);

  // The reader posts each event to the loop's executor; the loop returns the
  // reader's credit when it takes a message.
  std::weak_ptr<MessageLoop> weak_loop = loop;
  StreamReader reader(in_fd, [executor, weak_loop](InboundEvent event) {
    asio::post(executor, [weak_loop, event = std::move(event)]() mutable {
      if (auto loop = weak_loop.lock()) loop->push(std::move(event));
    });
  });
  loop->set_on_consumed([&reader] { reader.release(); });

  int status = co_await loop->run();
  loop->set_on_consumed(nullptr);
  reader.stop();
  writer->close();
  co_return status;
}

}  // namespace quarnel::lsp
