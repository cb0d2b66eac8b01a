// The message loop in process: protocol states, default answers, the limit
// on messages in progress, per-document ordering and cancellation.

#include "native/lsp/service.h"

#include <map>
#include <memory>
#include <string>
#include <vector>

#include <boost/asio/co_spawn.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/asio/redirect_error.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/asio/use_awaitable.hpp>
#include <boost/json/parse.hpp>
#include <boost/json/serialize.hpp>
#include <gtest/gtest.h>

#include "native/lsp/types.h"
#include "native/server/backend.h"
#include "native/server/routes.h"

namespace quarnel::lsp {
namespace {

namespace asio = boost::asio;
namespace json = boost::json;

// A loop on a private io_context, driven by the test: every push runs the
// loop and the handlers until nothing more is ready.
struct Harness {
  asio::io_context io;
  std::vector<json::value> out;
  std::vector<std::string> written;  // the same messages as written
  std::shared_ptr<const MessageSink> sink = std::make_shared<const MessageSink>([this](std::string body) {
    out.push_back(json::parse(body));
    written.push_back(std::move(body));
  });
  std::shared_ptr<MessageLoop> loop;
  std::optional<int> status;
  // The output the loop sees waiting to be written.
  std::size_t unwritten = 0;

  void start(Router router, LoopLimits limits = {}) {
    loop = std::make_shared<MessageLoop>(io.get_executor(), std::move(router), sink, limits);
    loop->set_output_gauge([this] { return unwritten; });
    asio::co_spawn(io, loop->run(), [this](std::exception_ptr, int result) { status = result; });
    settle();
  }
  void start_with_backend() {
    start(make_router(make_backend(ClientHandle(sink), io.get_executor())));
  }
  void settle() {
    io.restart();
    io.poll();
  }
  void push_body(std::string_view body) {
    loop->push(InboundEvent{InboundEvent::Kind::Message, parse_message(body), {}, body.size()});
    settle();
  }
  void push(json::value message) { push_body(json::serialize(message)); }
  void request(json::value id, std::string method, json::value params = json::object{}) {
    push(json::object{{"jsonrpc", "2.0"}, {"id", id}, {"method", method}, {"params", params}});
  }
  void notify(std::string method, json::value params = json::object{}) {
    push(json::object{{"jsonrpc", "2.0"}, {"method", method}, {"params", params}});
  }
  void end() {
    loop->push(InboundEvent{InboundEvent::Kind::End, {}, {}});
    settle();
  }
  // The error code of the response to `id`, 0 for a result, -1 for none.
  int answer(const json::value& id) const {
    for (const json::value& message : out) {
      const json::object& object = message.get_object();
      if (object.contains("method") || !object.contains("id") || object.at("id") != id) continue;
      if (object.contains("result")) return 0;
      return static_cast<int>(object.at("error").at("code").to_number<int>());
    }
    return -1;
  }
};

json::value position_params() {
  return json::object{{"textDocument", json::object{{"uri", "file:///a.wat"}}},
                      {"position", json::object{{"line", 0}, {"character", 0}}}};
}

TEST(MessageLoopTest, ProtocolStatesDecideTheDefaultAnswers) {
  struct Step {
    const char* method;
    int expected;  // error code, 0 for a result
  };
  struct Case {
    const char* name;
    std::vector<Step> steps;
  };
  const std::vector<Case> cases = {
      {"requests before initialize", {{"textDocument/hover", -32002}, {"shutdown", -32002}, {"nonsense", -32002}}},
      {"initialize first", {{"initialize", 0}, {"textDocument/hover", 0}}},
      {"unknown method", {{"initialize", 0}, {"textDocument/formatting", -32601}, {"$/unknown", -32601}}},
      {"notification method as request", {{"initialize", 0}, {"textDocument/didOpen", -32601}}},
      {"second initialize", {{"initialize", 0}, {"initialize", -32600}}},
      {"after shutdown", {{"initialize", 0}, {"shutdown", 0}, {"textDocument/hover", -32600}, {"shutdown", -32600}}},
  };
  for (const Case& c : cases) {
    Harness h;
    h.start_with_backend();
    int id = 0;
    for (const Step& step : c.steps) {
      std::string method = step.method;
      h.request(++id, method, method == "textDocument/hover" ? position_params() : json::object{});
      EXPECT_EQ(h.answer(id), step.expected) << c.name << ": " << method;
    }
  }
}

TEST(MessageLoopTest, EveryRoutedRequestAnswersAndChecksItsParams) {
  const json::value position = position_params();
  const json::value document = json::object{{"textDocument", json::object{{"uri", "file:///a.wat"}}}};
  json::value references = position;
  references.as_object()["context"] = json::object{{"includeDeclaration", true}};
  json::value rename = position;
  rename.as_object()["newName"] = "$x";
  struct Case {
    const char* method;
    json::value good;
    int answer = 0;  // the error the good parameters get, or 0
  };
  const std::vector<Case> cases = {
      {"textDocument/hover", position},          {"textDocument/completion", position},
      {"textDocument/signatureHelp", position},  {"textDocument/definition", position},
      {"textDocument/references", references},   {"textDocument/documentSymbol", document},
      {"textDocument/prepareRename", position},
      // A rename that renames nothing (here: the document is not open) says why.
      {"textDocument/rename", rename, -32803},
      {"textDocument/foldingRange", document},
  };
  // The last two are bad only for the requests made at a position.
  const std::vector<json::value> bad = {
      json::object{},
      json::array{},
      json::object{{"textDocument", json::object{{"uri", 5}}},
                   {"position", json::object{{"line", 0}, {"character", 0}}}},
      json::object{{"textDocument", json::object{{"uri", "file:///a.wat"}}},
                   {"position", json::object{{"line", -1}, {"character", 0}}}},
      json::object{{"textDocument", json::object{{"uri", "file:///a.wat"}}},
                   {"position", json::object{{"line", 4294967296}, {"character", 0}}}},
  };
  Harness h;
  h.start_with_backend();
  h.request(0, "initialize");
  int id = 0;
  for (const Case& c : cases) {
    h.request(++id, c.method, c.good);
    EXPECT_EQ(h.answer(id), c.answer) << c.method;
    const bool positional = c.good.as_object().contains("position");
    for (std::size_t i = 0; i < (positional ? bad.size() : 3); ++i) {
      const json::value& params = bad[i];
      h.request(++id, c.method, params);
      EXPECT_EQ(h.answer(id), -32602) << c.method << " " << json::serialize(params);
    }
  }
  // Missing params are invalid too; the loop keeps serving.
  h.push(json::object{{"jsonrpc", "2.0"}, {"id", ++id}, {"method", "textDocument/hover"}});
  EXPECT_EQ(h.answer(id), -32602);
  h.request(++id, "textDocument/hover", position);
  EXPECT_EQ(h.answer(id), 0);
}

TEST(MessageLoopTest, MalformedBodiesAreAnsweredAndServingGoesOn) {
  Harness h;
  h.start_with_backend();
  h.request(1, "initialize");
  const char* bodies[] = {"{", "[]", R"({"jsonrpc":"2.0","id":9})", R"({"jsonrpc":"2.0","id":{},"method":"x"})"};
  const int codes[] = {-32700, -32600, -32600, -32600};
  for (int i = 0; i < 4; ++i) {
    h.out.clear();
    h.push_body(bodies[i]);
    ASSERT_EQ(h.out.size(), 1u) << bodies[i];
    EXPECT_EQ(h.out[0].at("error").at("code").to_number<int>(), codes[i]) << bodies[i];
  }
  h.out.clear();
  h.push(json::object{{"jsonrpc", "2.0"}, {"id", 5}, {"result", nullptr}});  // a response: no answer
  EXPECT_TRUE(h.out.empty());
  h.notify("textDocument/didOpen", json::object{{"textDocument", 3}});  // bad notification: dropped, logged
  ASSERT_EQ(h.out.size(), 1u);
  EXPECT_EQ(h.out[0].at("method"), "window/logMessage");
  EXPECT_EQ(h.out[0].at("params").at("type"), 2);
  EXPECT_TRUE(std::string(h.out[0].at("params").at("message").as_string()).starts_with("Ignored textDocument/didOpen"));
  h.out.clear();
  h.request(2, "textDocument/hover", position_params());
  EXPECT_EQ(h.answer(2), 0);
}

TEST(MessageLoopTest, HeaderErrorsAreLoggedAsWarnings) {
  Harness h;
  h.start_with_backend();
  h.loop->push(InboundEvent{InboundEvent::Kind::HeaderError, {}, "missing Content-Length header"});
  h.settle();
  ASSERT_EQ(h.out.size(), 1u);
  EXPECT_EQ(h.out[0].at("method"), "window/logMessage");
  EXPECT_EQ(h.out[0].at("params").at("type"), 2);
  EXPECT_NE(std::string(h.out[0].at("params").at("message").as_string()).find("missing Content-Length"),
            std::string::npos);
}

// Handlers that wait until the test opens their gate.
struct Gates {
  std::vector<std::shared_ptr<asio::steady_timer>> timers;
  std::vector<std::string> log;
  std::map<std::string, SupersededFlag> superseded;  // of each writer, by name

  asio::awaitable<Answer> hold(std::string name) {
    auto timer = std::make_shared<asio::steady_timer>(co_await asio::this_coro::executor,
                                                      asio::steady_timer::time_point::max());
    timers.push_back(timer);
    log.push_back("start " + name);
    boost::system::error_code ignored;
    co_await timer->async_wait(asio::redirect_error(asio::use_awaitable, ignored));
    log.push_back("end " + name);
    co_return json::value(name);
  }
  void open(std::size_t i) { timers.at(i)->cancel(); }
};

// Opens every gate, again and again, until the loop has nothing left.
void open_all_until_done(Harness& h, Gates& gates) {
  for (std::size_t round = 0; round < 64 && h.loop->accepted() > 0; ++round) {
    for (std::size_t t = 0; t < gates.timers.size(); ++t) gates.open(t);
    h.settle();
  }
}

Router gated_router(Gates& gates) {
  Router router;
  router["initialize"] = Route{MethodKind::Request, [](const json::value&) {
                                 return PreparedCall{std::nullopt, Access::Reader, nullptr,
                                                     []() -> asio::awaitable<Answer> {
                                                       co_return nullptr;
                                                     }};
                               }};
  router["shutdown"] = Route{MethodKind::Request, [](const json::value&) {
                               return PreparedCall{std::nullopt, Access::Reader, nullptr,
                                                   []() -> asio::awaitable<Answer> { co_return nullptr; }};
                             }};
  // A request, about the document of "key" when it is given.
  router["slow"] = Route{MethodKind::Request, [&gates](const json::value& params) {
                           std::string name(params.at("name").as_string());
                           std::optional<std::string> key;
                           if (const json::value* k = params.as_object().if_contains("key")) key = std::string(k->as_string());
                           return PreparedCall{key, Access::Reader, nullptr, [&gates, name] { return gates.hold(name); }};
                         }};
  router["touch"] = Route{MethodKind::Notification, [&gates](const json::value& params) {
                            std::string name(params.at("name").as_string());
                            std::string key(params.at("key").as_string());
                            auto superseded = std::make_shared<std::atomic<std::size_t>>(0);
                            gates.superseded[name] = superseded;
                            return PreparedCall{key, Access::Writer, superseded,
                                                [&gates, name] { return gates.hold(name); }};
                          }};
  return router;
}

TEST(MessageLoopTest, AtMostFourMessagesAreInProgress) {
  Harness h;  // outlives the gates, whose timers run on it
  Gates gates;
  h.start(gated_router(gates));
  h.request(0, "initialize");
  for (int i = 1; i <= 5; ++i) h.request(i, "slow", json::object{{"name", std::to_string(i)}});
  EXPECT_EQ(h.loop->in_progress(), 4u);
  EXPECT_EQ(gates.log, (std::vector<std::string>{"start 1", "start 2", "start 3", "start 4"}));
  gates.open(2);
  h.settle();
  EXPECT_EQ(h.answer(3), 0);
  EXPECT_EQ(gates.log.back(), "start 5");
  EXPECT_EQ(h.loop->in_progress(), 4u);
  for (std::size_t i : {0, 1, 3, 4}) gates.open(i);
  h.settle();
  EXPECT_EQ(h.loop->in_progress(), 0u);
  for (int i = 1; i <= 5; ++i) EXPECT_EQ(h.answer(i), 0) << i;
}

TEST(MessageLoopTest, NotificationsOfOneKeyRunInArrivalOrder) {
  Harness h;  // outlives the gates, whose timers run on it
  Gates gates;
  h.start(gated_router(gates));
  h.request(0, "initialize");
  h.notify("touch", json::object{{"name", "a1"}, {"key", "a"}});
  h.notify("touch", json::object{{"name", "b1"}, {"key", "b"}});
  h.notify("touch", json::object{{"name", "a2"}, {"key", "a"}});
  // a2 waits for a1; b1 runs beside a1.
  EXPECT_EQ(gates.log, (std::vector<std::string>{"start a1", "start b1"}));
  gates.open(1);
  h.settle();
  EXPECT_EQ(gates.log.back(), "end b1");
  gates.open(0);
  h.settle();
  EXPECT_EQ(gates.log,
            (std::vector<std::string>{"start a1", "start b1", "end b1", "end a1", "start a2"}));
  gates.open(2);
  h.settle();
  EXPECT_EQ(gates.log.back(), "end a2");
  EXPECT_EQ(h.loop->in_progress(), 0u);
}

TEST(MessageLoopTest, RequestsWaitForTheEarlierWritersOfTheirKeyOnly) {
  Harness h;  // outlives the gates, whose timers run on it
  Gates gates;
  h.start(gated_router(gates));
  h.request(0, "initialize");
  auto reader = [&](int id, const char* name, const char* key) {
    h.request(id, "slow", json::object{{"name", name}, {"key", key}});
  };
  h.notify("touch", json::object{{"name", "w1"}, {"key", "a"}});
  reader(1, "r1", "a");
  reader(2, "r2", "a");
  h.notify("touch", json::object{{"name", "w2"}, {"key", "a"}});
  reader(3, "r3", "a");
  reader(4, "b1", "b");
  // Only the first writer of "a" and the reader of "b" run.
  EXPECT_EQ(gates.log, (std::vector<std::string>{"start w1", "start b1"}));
  EXPECT_EQ(h.loop->in_progress(), 2u);
  gates.open(0);  // w1
  h.settle();
  // The two readers behind it run side by side; the second writer waits for both.
  EXPECT_EQ(gates.log, (std::vector<std::string>{"start w1", "start b1", "end w1", "start r1", "start r2"}));
  gates.open(3);  // r2
  h.settle();
  EXPECT_EQ(gates.log.back(), "end r2");
  gates.open(2);  // r1
  h.settle();
  EXPECT_EQ(gates.log.back(), "start w2");
  gates.open(4);  // w2
  h.settle();
  EXPECT_EQ(gates.log.back(), "start r3");
  for (std::size_t i : {1, 5}) gates.open(i);
  h.settle();
  for (int id = 1; id <= 4; ++id) EXPECT_EQ(h.answer(id), 0) << id;
  EXPECT_EQ(h.loop->in_progress(), 0u);
  EXPECT_EQ(h.loop->accepted(), 0u);
  // Each writer had a reader behind it: neither was superseded.
  EXPECT_FALSE(*gates.superseded.at("w1"));
  EXPECT_FALSE(*gates.superseded.at("w2"));
}

TEST(MessageLoopTest, AWriterRightBehindAnotherSupersedesIt) {
  Harness h;
  Gates gates;
  h.start(gated_router(gates));
  h.request(0, "initialize");
  h.notify("touch", json::object{{"name", "w1"}, {"key", "a"}});
  h.notify("touch", json::object{{"name", "w2"}, {"key", "a"}});
  h.notify("touch", json::object{{"name", "w3"}, {"key", "a"}});
  h.request(1, "slow", json::object{{"name", "r"}, {"key", "a"}});
  h.notify("touch", json::object{{"name", "w4"}, {"key", "a"}});
  h.notify("touch", json::object{{"name", "other"}, {"key", "b"}});
  EXPECT_TRUE(*gates.superseded.at("w1"));
  EXPECT_TRUE(*gates.superseded.at("w2"));
  EXPECT_FALSE(*gates.superseded.at("w3"));  // the reader sees its result
  EXPECT_FALSE(*gates.superseded.at("w4"));
  EXPECT_FALSE(*gates.superseded.at("other"));
  open_all_until_done(h, gates);
  EXPECT_EQ(h.loop->accepted(), 0u);
}

TEST(MessageLoopTest, CallsWaitingForTheirKeyHoldNoPlace) {
  Harness h;
  Gates gates;
  h.start(gated_router(gates));
  h.request(0, "initialize");
  h.notify("touch", json::object{{"name", "w"}, {"key", "big"}});
  for (int i = 1; i <= 6; ++i) h.request(i, "slow", json::object{{"name", "big" + std::to_string(i)}, {"key", "big"}});
  // Requests about other documents still find places: three beside the writer.
  for (int i = 7; i <= 10; ++i) h.request(i, "slow", json::object{{"name", "small" + std::to_string(i)}, {"key", "small"}});
  EXPECT_EQ(gates.log, (std::vector<std::string>{"start w", "start small7", "start small8", "start small9"}));
  EXPECT_EQ(h.loop->in_progress(), 4u);
  EXPECT_EQ(h.loop->accepted(), 11u);
  open_all_until_done(h, gates);
  for (int i = 1; i <= 10; ++i) EXPECT_EQ(h.answer(i), 0) << i;
}

TEST(MessageLoopTest, WritersAndReadersHavePlacesOfTheirOwn) {
  Harness h;
  Gates gates;
  h.start(gated_router(gates));
  h.request(0, "initialize");
  // Five documents change at once: four writers run, the fifth waits.
  for (int i = 1; i <= 5; ++i) {
    const std::string n = std::to_string(i);
    h.notify("touch", json::object{{"name", std::string("w").append(n)}, {"key", std::string("big").append(n)}});
  }
  EXPECT_EQ(h.loop->in_progress(), 4u);
  // Requests about another document start beside them; those of one
  // document take all places but one.
  for (int i = 1; i <= 4; ++i) h.request(i, "slow", json::object{{"name", std::string("a").append(std::to_string(i))}, {"key", "a"}});
  h.request(5, "slow", json::object{{"name", "b"}, {"key", "b"}});
  EXPECT_EQ(gates.log, (std::vector<std::string>{"start w1", "start w2", "start w3", "start w4", "start a1",
                                                 "start a2", "start a3", "start b"}));
  gates.open(4);  // a1
  h.settle();
  EXPECT_EQ(gates.log.back(), "start a4");
  open_all_until_done(h, gates);
  for (int i = 1; i <= 5; ++i) EXPECT_EQ(h.answer(i), 0) << i;
  EXPECT_EQ(gates.log.size(), 20u);
}

TEST(MessageLoopTest, FullOutputHoldsBackInputAndRequestsButNotCancellations) {
  Harness h;
  Gates gates;
  h.start(gated_router(gates), LoopLimits{.unwritten_output = 100});
  h.request(0, "initialize");
  h.notify("touch", json::object{{"name", "w"}, {"key", "a"}});
  h.request(1, "slow", json::object{{"name", "r1"}, {"key", "a"}});
  h.unwritten = 100;
  h.request(2, "slow", json::object{{"name", "r2"}});
  h.notify("touch", json::object{{"name", "w2"}, {"key", "b"}});
  h.notify("$/cancelRequest", json::object{{"id", 1}});
  // Not taken in: the request and the writer behind the full output.
  EXPECT_EQ(h.loop->accepted(), 1u);
  EXPECT_EQ(h.answer(2), -1);
  // The cancellation was: the request behind the writer is answered, and
  // never runs.
  EXPECT_EQ(h.answer(1), -32800);
  // A request already taken in does not start either.
  h.unwritten = 0;
  h.loop->output_room();
  h.settle();
  h.unwritten = 100;
  h.request(3, "slow", json::object{{"name", "r3"}, {"key", "c"}});
  EXPECT_EQ(gates.log, (std::vector<std::string>{"start w", "start r2", "start w2"}));
  h.unwritten = 0;
  h.loop->output_room();
  h.settle();
  EXPECT_EQ(gates.log.back(), "start r3");
  open_all_until_done(h, gates);
  for (int id : {2, 3}) EXPECT_EQ(h.answer(id), 0) << id;
}

TEST(MessageLoopTest, InputBeyondTheAcceptedBytesWaitsButCancellationsPass) {
  Harness h;
  Gates gates;
  h.start(gated_router(gates), LoopLimits{.accepted_bytes = 1});
  h.request(0, "initialize");
  // Each message is over the limit: one at a time is taken in.
  h.request(1, "slow", json::object{{"name", "1"}});
  h.request(2, "slow", json::object{{"name", "2"}});
  h.request(3, "slow", json::object{{"name", "3"}});
  EXPECT_EQ(h.loop->accepted(), 1u);
  h.notify("$/cancelRequest", json::object{{"id", 3}});
  EXPECT_EQ(h.answer(3), -32800);
  gates.open(0);
  h.settle();
  EXPECT_EQ(h.answer(1), 0);
  open_all_until_done(h, gates);
  EXPECT_EQ(h.answer(2), 0);
  EXPECT_EQ(gates.log, (std::vector<std::string>{"start 1", "end 1", "start 2", "end 2"}));
}

TEST(MessageLoopTest, CancellingAWaitingRequestAnswersAtOnceAndItNeverRuns) {
  // Also after "shutdown": the requests taken in before it still run.
  for (const bool shut_down : {false, true}) {
    SCOPED_TRACE(shut_down ? "after shutdown" : "before shutdown");
    Harness h;
    Gates gates;
    h.start(gated_router(gates));
    h.request(0, "initialize");
    // One request waits for its document's writer, one for a running place.
    h.notify("touch", json::object{{"name", "w"}, {"key", "a"}});
    h.request(1, "slow", json::object{{"name", "behind writer"}, {"key", "a"}});
    for (int i = 2; i <= 6; ++i) h.request(i, "slow", json::object{{"name", std::to_string(i)}});
    EXPECT_EQ(h.loop->in_progress(), 5u);  // the writer and four readers
    if (shut_down) h.request(7, "shutdown");
    h.notify("$/cancelRequest", json::object{{"id", 1}});
    h.notify("$/cancelRequest", json::object{{"id", 6}});
    EXPECT_EQ(h.answer(1), -32800);
    EXPECT_EQ(h.answer(6), -32800);
    for (std::size_t i = 0; i < 5; ++i) gates.open(i);
    h.settle();
    EXPECT_EQ(gates.log.size(), 10u);  // five started, five ended: nothing more ran
    for (const std::string& entry : gates.log) {
      EXPECT_EQ(entry.find("behind writer"), std::string::npos);
      EXPECT_NE(entry, "start 6");
    }
    EXPECT_EQ(h.loop->accepted(), 0u);
    int answers = 0;
    for (const json::value& message : h.out) answers += message.as_object().contains("id") && message.at("id") == 6;
    EXPECT_EQ(answers, 1);
  }
}

TEST(MessageLoopTest, CancelledRequestIsAnsweredOnce) {
  Harness h;  // outlives the gates, whose timers run on it
  Gates gates;
  h.start(gated_router(gates));
  h.request(0, "initialize");
  h.request(1, "slow", json::object{{"name", "1"}});
  h.notify("$/cancelRequest", json::object{{"id", 1}});
  EXPECT_EQ(h.answer(1), -32800);
  h.notify("$/cancelRequest", json::object{{"id", 1}});  // again: nothing more
  gates.open(0);
  h.settle();
  int answers = 0;
  for (const json::value& message : h.out) answers += message.as_object().contains("id") && message.at("id") == 1;
  EXPECT_EQ(answers, 1);
}

TEST(MessageLoopTest, CancellationPassesRequestsWaitingForASlot) {
  Harness h;
  Gates gates;
  h.start(gated_router(gates));
  h.request(0, "initialize");
  for (int i = 1; i <= 5; ++i) h.request(i, "slow", json::object{{"name", std::to_string(i)}});
  h.notify("$/cancelRequest", json::object{{"id", 2}});
  EXPECT_EQ(h.answer(2), -32800);
  EXPECT_EQ(h.answer(5), -1);
  for (std::size_t i = 0; i < 4; ++i) gates.open(i);
  h.settle();
  gates.open(4);
  h.settle();
  EXPECT_EQ(h.answer(5), 0);
  EXPECT_EQ(h.loop->in_progress(), 0u);
}

// Every answer carries the id as the request wrote it, whatever number it
// is: a result, a default error, a cancellation matched by the number's
// value, and an error of a body that goes wrong after its id.
TEST(MessageLoopTest, AnswersEchoTheIdAsWritten) {
  for (const std::string id : {"18446744073709551616", "-9223372036854775809", "1.5", "1.0e+2", "-0",
                               "123456789012345678901234567890", "7"}) {
    SCOPED_TRACE(id);
    Harness h;  // outlives the gates, whose timers run on it
    Gates gates;
    h.start(gated_router(gates));
    const std::string head = R"({"jsonrpc":"2.0","id":)" + id;
    h.push_body(head + R"(,"method":"initialize"})");
    h.push_body(head + R"(,"method":"nonsense"})");
    h.push_body(head + R"(,"method":"slow","params":{"name":"s"}})");
    h.push_body(R"({"jsonrpc":"2.0","method":"$/cancelRequest","params":{"id":)" + id + "}}");
    open_all_until_done(h, gates);
    h.push_body(head + R"(,"method":)");
    ASSERT_EQ(h.written.size(), 4u);
    for (const std::string& answer : h.written) EXPECT_TRUE(answer.starts_with(head + ",")) << answer;
    EXPECT_EQ(h.out[2].at("error").at("code"), -32800);
  }
}

TEST(MessageLoopTest, EndOfInputLetsRunningHandlersAnswer) {
  Harness h;  // outlives the gates, whose timers run on it
  Gates gates;
  h.start(gated_router(gates));
  h.request(0, "initialize");
  h.request(1, "slow", json::object{{"name", "1"}});
  h.end();
  EXPECT_FALSE(h.status);
  gates.open(0);
  h.settle();
  EXPECT_EQ(h.answer(1), 0);
  EXPECT_EQ(h.status, std::optional<int>(0));
}

// At the end of input the service's work is abandoned (on_end), the
// requests read are answered, also those behind a writer still running,
// and the writers not started never run; the loop ends without waiting for
// the running one.
TEST(MessageLoopTest, AtTheEndOfInputOnlyTheRequestsAreWaitedFor) {
  Harness h;  // outlives the gates, whose timers run on it
  Gates gates;
  h.start(gated_router(gates));
  int ends = 0;
  h.loop->set_on_end([&] { ++ends; });
  h.request(0, "initialize");
  h.notify("touch", json::object{{"name", "running"}, {"key", "a"}});
  h.notify("touch", json::object{{"name", "waiting"}, {"key", "a"}});
  h.request(1, "slow", json::object{{"name", "behind"}, {"key", "a"}});
  EXPECT_EQ(gates.log, (std::vector<std::string>{"start running"}));
  h.end();
  EXPECT_EQ(ends, 1);
  EXPECT_EQ(gates.log, (std::vector<std::string>{"start running", "start behind"}));
  EXPECT_FALSE(h.status);
  gates.open(1);
  h.settle();
  EXPECT_EQ(h.answer(1), 0);
  EXPECT_EQ(h.status, std::optional<int>(0));
  EXPECT_TRUE(h.loop->abandoned_work());
  EXPECT_EQ(gates.log, (std::vector<std::string>{"start running", "start behind", "end behind"}));
}

TEST(MessageLoopTest, ExitStatusDependsOnShutdown) {
  struct Case {
    std::vector<const char*> before;
    int status;
  };
  const Case cases[] = {{{}, 1}, {{"initialize"}, 1}, {{"initialize", "shutdown"}, 0}};
  for (const Case& c : cases) {
    Harness h;
    h.start_with_backend();
    int id = 0;
    for (const char* method : c.before) h.request(++id, method);
    int ends = 0;
    h.loop->set_on_end([&] { ++ends; });
    h.notify("exit");
    EXPECT_EQ(h.status, std::optional<int>(c.status)) << c.before.size();
    EXPECT_EQ(ends, 1) << c.before.size();
  }
}

}  // namespace
}  // namespace quarnel::lsp
