// A server busy with a long analysis still reads what follows and acts on it
// at once: the cancellations of requests that wait for the analysis, however
// many, and shutdown and exit, which do not wait for it.

#include <chrono>
#include <string>
#include <vector>

#include <boost/json/serialize.hpp>
#include <gtest/gtest.h>

#include "hostile/hostile_support.h"
#include "native/lsp/framing.h"

namespace quarnel::hostile {
namespace {

namespace json = boost::json;

constexpr std::string_view BUSY_URI = "file:///hostile/busy.wat";

std::string frame(const json::object& message) { return lsp::encode_frame(json::serialize(message)); }

json::object did_open(std::string_view uri, std::string_view text) {
  return json::object{{"jsonrpc", "2.0"},
                      {"method", "textDocument/didOpen"},
                      {"params", json::object{{"textDocument", json::object{{"uri", uri},
                                                                            {"languageId", "wat"},
                                                                            {"version", 1},
                                                                            {"text", text}}}}}};
}

int error_code(const json::object& response) {
  const json::value* error = response.if_contains("error");
  return error ? error->at("code").to_number<int>() : 0;
}

TEST(HostileBusy, EveryCancellationIsReadWhileManyRequestsWait) {
  LspTestClient client;
  start_with_reference(client);
  // One write: the open, a hundred hovers of the document, which wait for
  // its analysis, and then their cancellations.
  constexpr int REQUESTS = 100;
  std::string write = frame(did_open(BUSY_URI, large_module(1 << 20)));
  for (int id = 1000; id < 1000 + REQUESTS; ++id) {
    write += frame(json::object{{"jsonrpc", "2.0"},
                                {"id", id},
                                {"method", "textDocument/hover"},
                                {"params", position_params(BUSY_URI, 4, 5)}});
  }
  for (int id = 1000; id < 1000 + REQUESTS; ++id) {
    write += frame(json::object{{"jsonrpc", "2.0"}, {"method", "$/cancelRequest"}, {"params", json::object{{"id", id}}}});
  }
  client.send_raw(write);
  int cancelled = 0;
  for (int id = 1000; id < 1000 + REQUESTS; ++id) {
    auto response = client.wait_response(id, LONG_TIMEOUT);
    ASSERT_TRUE(response) << id;
    cancelled += error_code(*response) == -32800;
  }
  EXPECT_EQ(cancelled, REQUESTS);
  EXPECT_TRUE(published_for(client, BUSY_URI));
  expect_reference_intact(client);
  expect_clean_exit(client);
}

TEST(HostileBusy, ShutdownAndExitDoNotWaitForAnAnalysis) {
  const std::string text = large_module(1 << 20);
  // The processor time of the open and its whole analysis, on a server that
  // does them.
  std::chrono::milliseconds whole{0};
  {
    LspTestClient reference;
    ASSERT_TRUE(reference.initialize());
    reference.open_document(BUSY_URI, text);
    ASSERT_TRUE(published_for(reference, BUSY_URI));
    std::optional<std::chrono::milliseconds> used = reference.cpu_time();
    ASSERT_TRUE(used);
    whole = *used;
  }
  LspTestClient client;
  ASSERT_TRUE(client.initialize());
  // The hover waits for the analysis; the shutdown does not, and the hover
  // is cancelled after it.
  client.open_document(BUSY_URI, text);
  const json::value hover = client.request("textDocument/hover", position_params(BUSY_URI, 4, 5));
  auto shutdown_answer = client.call("shutdown", nullptr, LONG_TIMEOUT);
  ASSERT_TRUE(shutdown_answer);
  EXPECT_EQ(shutdown_answer->at("result"), nullptr) << json::serialize(*shutdown_answer);
  client.notify("$/cancelRequest", json::object{{"id", hover}});
  auto hover_answer = client.wait_response(hover, LONG_TIMEOUT);
  ASSERT_TRUE(hover_answer);
  EXPECT_EQ(error_code(*hover_answer), -32800) << json::serialize(*hover_answer);
  client.notify("exit", nullptr);
  EXPECT_EQ(client.wait_exit(LONG_TIMEOUT), 0);
  // The process ended without finishing the analysis: it used far less
  // processor time than the analysis takes.
  std::optional<std::chrono::milliseconds> used = client.cpu_time();
  ASSERT_TRUE(used);
  EXPECT_LT(*used, whole / 2) << "the analysis took " << whole.count() << " ms of processor time";
}

}  // namespace
}  // namespace quarnel::hostile
