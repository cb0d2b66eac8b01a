/*
 * Implements the helpers the hostile-input tests share: building LSP position parameters, waiting
 * for a URI's diagnostics or a matching log message, generating large valid WAT modules, and
 * starting, checking and stopping the server. The waits pass a predicate to
 * LspTestClient::wait_notification and return nothing on timeout. start_with_reference must run
 * first and expect_clean_exit last, since it closes the server's input.
 */
#include "hostile/hostile_support.h"

#include <boost/json/serialize.hpp>
#include <gtest/gtest.h>

namespace quarnel::hostile {
namespace json = boost::json;

json::object position_params(std::string_view uri, std::int64_t line, std::int64_t character) {
  return json::object{{"textDocument", json::object{{"uri", uri}}},
                      {"position", json::object{{"line", line}, {"character", character}}}};
}

std::optional<json::array> published_for(LspTestClient& client, std::string_view uri,
                                         std::chrono::milliseconds timeout) {
  auto notification =
      client.wait_notification("textDocument/publishDiagnostics", timeout, [&](const json::object& message) {
        // Only a string "uri" equal to the one asked for matches; a missing or non-string uri does
        // not.
        const json::value* u = message.at("params").as_object().if_contains("uri");
        return u && u->is_string() && u->get_string() == uri;
      });
  // A timeout gives nullopt, which differs from an empty array: an empty array is a publication
  // with no findings.
  if (!notification) return std::nullopt;
  return notification->at("params").at("diagnostics").as_array();
}

std::optional<json::object> log_containing(LspTestClient& client, std::string_view part,
                                           std::chrono::milliseconds timeout) {
  return client.wait_notification("window/logMessage", timeout, [&](const json::object& message) {
    const json::value* text = message.at("params").as_object().if_contains("message");
    return text && text->is_string() && std::string_view(text->get_string()).find(part) != std::string_view::npos;
  });
}

std::string large_module(std::size_t bytes) {
  std::string text = "(module\n  (memory 1)\n  (global $g (mut i32) (i32.const 0))\n";
  // Whole functions are appended until the size reaches `bytes`, so the result can exceed it by
  // nearly one function; with bytes 0 the loop never runs and the module has no functions.
  for (int i = 0; text.size() < bytes; ++i) {
    const std::string n = std::to_string(i);
    text += "  (func $f" + n + " (param $a i32) (result i32)\n    (local $x i32)\n";
    text += "    (local.set $x (i32.add (local.get $a) (global.get $g)))\n";
    // Each function after $f0 calls the one before it, so every call target is already defined.
    text += i == 0 ? std::string("    (local.get $x))\n") : "    (call $f" + std::to_string(i - 1) + " (local.get $x)))\n";
  }
  return text + ")\n";
}

std::string one_function_module(std::size_t bytes) {
  std::string text = "(module\n  (func $huge (param $a i32) (result i32)\n    (local $x i32)\n";
  for (int i = 0; text.size() < bytes; ++i) {
    // One instruction per line, adding the constants 0, 1, 2 and so on to $x.
    text += "    (local.set $x (i32.add (local.get $x) (i32.const " + std::to_string(i) + ")))\n";
  }
  return text + "    (local.get $x)))\n";
}

void start_with_reference(LspTestClient& client) {
  ASSERT_TRUE(client.initialize());
  client.open_document(REFERENCE_URI, REFERENCE_TEXT);
  auto diagnostics = published_for(client, REFERENCE_URI);
  ASSERT_TRUE(diagnostics);
  // An empty array here means the reference text parsed with no findings.
  EXPECT_EQ(*diagnostics, json::array{});
}

void expect_reference_intact(LspTestClient& client) {
  // "call $add" on line 8: the cursor on "add".
  auto response = client.call("textDocument/hover", position_params(REFERENCE_URI, 8, 11), LONG_TIMEOUT);
  ASSERT_TRUE(response) << "no answer to a hover of the reference document";
  // An error response has no "result", so it fails here with the whole response printed.
  ASSERT_TRUE(response->contains("result")) << json::serialize(*response);
  const json::value& result = response->at("result");
  ASSERT_TRUE(result.is_object()) << json::serialize(*response);
  std::string_view text = result.at("contents").at("value").as_string();
  EXPECT_NE(text.find("$add"), std::string_view::npos) << text;
  EXPECT_NE(text.find("(param $a i32) (param $b i32) (result i32)"), std::string_view::npos) << text;
}

void expect_clean_exit(LspTestClient& client) {
  // Closing stdin ends the server's input; it must then exit with status 0 and write nothing
  // outside its framed messages.
  client.close_stdin();
  EXPECT_EQ(client.wait_exit(LONG_TIMEOUT), 0);
  EXPECT_EQ(client.stray_output(), "");
}

}  // namespace quarnel::hostile
