// The server's memory stays bounded and comes back: after 10,000 open/close
// cycles, after large documents are edited, searched, outlined and closed,
// and whatever an editor that reads none of its answers sends.

#include <algorithm>
#include <chrono>
#include <fstream>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include <boost/json/serialize.hpp>
#include <gtest/gtest.h>

#include "hostile/hostile_support.h"
#include "native/lsp/framing.h"

namespace quarnel::hostile {
namespace {

namespace json = boost::json;

// A field of /proc/<pid>/status in kilobytes ("VmRSS:", "VmHWM:").
std::optional<long> status_kb(pid_t pid, std::string_view field) {
  std::ifstream status("/proc/" + std::to_string(pid) + "/status");
  std::string line;
  while (std::getline(status, line)) {
    if (line.rfind(field, 0) == 0) return std::stol(line.substr(field.size()));
  }
  return std::nullopt;
}

// The server's resident set.
std::optional<long> resident_kb(pid_t pid) { return status_kb(pid, "VmRSS:"); }

// The server's resident set once it is at most `bound_kb`, or as it is after
// some seconds: what is freed at the end of a burst of work goes back to the
// system when the server has finished it, which on a loaded machine may be
// a while after its last message.
std::optional<long> resident_kb_settled(pid_t pid, long bound_kb) {
  std::optional<long> resident = resident_kb(pid);
  for (int wait = 0; !SANITIZED && wait < 100 && resident && *resident > bound_kb; ++wait) {
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    resident = resident_kb(pid);
  }
  return resident;
}

// A module of some 1.4 kB with functions, a global, a memory and a syntax
// error, so that every cycle builds symbol tables and diagnostics.
std::string cycle_text() {
  std::string text = "(module\n  (memory 1)\n  (global $g (mut i32) (i32.const 0))\n";
  for (int i = 0; i < 16; ++i) {
    text += "  (func $f" + std::to_string(i) + " (param $x i32) (result i32)\n"
            "    local.get $x\n    global.get $g\n    i32.add)\n";
  }
  return text + "  (func $broken (i32.add)\n";
}

std::string cycle_uri(int i) { return "file:///hostile/cycle/" + std::to_string(i) + ".wat"; }

void close_document(LspTestClient& client, const std::string& uri) {
  client.notify("textDocument/didClose", json::object{{"textDocument", json::object{{"uri", uri}}}});
}

// Opens and closes `count` documents, each under a URI of its own, then
// waits until the server has published the empty list of every close. Each
// document is closed after the next one is opened: a close right behind the
// open of its document would let the server skip that document's analysis.
void cycle(LspTestClient& client, int first, int count, const std::string& text) {
  std::set<std::string> open;
  for (int i = first; i < first + count; ++i) {
    client.open_document(cycle_uri(i), text);
    open.insert(cycle_uri(i));
    if (i > first) close_document(client, cycle_uri(i - 1));
  }
  close_document(client, cycle_uri(first + count - 1));
  // Other publications are dropped as they come, so that the client does
  // not hold them all.
  while (!open.empty()) {
    auto published = client.wait_notification("textDocument/publishDiagnostics", LONG_TIMEOUT);
    ASSERT_TRUE(published) << open.size() << " closes not published";
    const json::object& params = published->at("params").as_object();
    if (params.at("diagnostics").as_array().empty()) open.erase(std::string(params.at("uri").as_string()));
  }
}

TEST(HostileMemory, OpenCloseCyclesGiveMemoryBack) {
  LspTestClient client;
  start_with_reference(client);
  const std::string text = cycle_text();
  cycle(client, 0, 500, text);
  std::optional<long> start = resident_kb(client.pid());
  ASSERT_TRUE(start);
  // The address sanitizer's allocator keeps what is freed in pools of its
  // own, so resident memory says little there; its leak check at the exit
  // below says what matters, and fewer cycles do for it.
  const int cycles = SANITIZED ? 1000 : 10'000;
  cycle(client, 500, cycles - 500, text);
  // A leak of one document's text per cycle alone would add some 13 MB, of
  // its tree or symbol tables far more.
  constexpr long BOUND_KB = 8 * 1024;
  std::optional<long> end = resident_kb_settled(client.pid(), *start + BOUND_KB - 1);
  ASSERT_TRUE(end);
  if (!SANITIZED) {
    EXPECT_LT(*end - *start, BOUND_KB) << "resident " << *start << " kB after 500 cycles, " << *end << " kB after "
                                       << cycles;
  }
  expect_reference_intact(client);
  expect_clean_exit(client);
}

TEST(HostileMemory, LargeDocumentsGiveTheirMemoryBackWhenClosed) {
  LspTestClient client;
  start_with_reference(client);
  // Deeply nested and wide: the analysis walks deep trees with big stacks.
  std::string text = "(module\n";
  for (int i = 0; text.size() < (SANITIZED ? 1u : 4u) << 19; ++i) {
    text += "  (func $f" + std::to_string(i) + " (param $p i32) (result i32)\n    ";
    for (int d = 0; d < 40; ++d) text += "(i32.add (local.get $p) ";
    text += "(i32.const 1)" + std::string(40, ')') + ")\n";
  }
  text += ")\n";
  std::optional<long> start = resident_kb(client.pid());
  ASSERT_TRUE(start);
  for (int round = 0; round < 2; ++round) {
    const std::string uri = "file:///hostile/large-" + std::to_string(round) + ".wat";
    client.open_document(uri, text);
    ASSERT_TRUE(published_for(client, uri));  // at once
    ASSERT_TRUE(published_for(client, uri));  // the delayed run
    client.notify("textDocument/didClose", json::object{{"textDocument", json::object{{"uri", uri}}}});
    ASSERT_EQ(published_for(client, uri), json::array{});
  }
  // A request about a closed document is answered after its close.
  ASSERT_TRUE(client.call("textDocument/hover", position_params("file:///hostile/large-1.wat", 0, 1), LONG_TIMEOUT));
  std::optional<long> peak = status_kb(client.pid(), "VmHWM:");
  ASSERT_TRUE(peak);
  // Back close to where it was: less than a quarter of what the documents
  // took.
  std::optional<long> end = resident_kb_settled(client.pid(), *start + (*peak - *start) / 4 - 1);
  ASSERT_TRUE(end);
  if (!SANITIZED) {
    EXPECT_LT(*end - *start, (*peak - *start) / 4) << "resident " << *start << " kB before, " << *peak
                                                  << " kB at the peak, " << *end << " kB after closing";
  }
  expect_reference_intact(client);
  expect_clean_exit(client);
}

// The peak resident set once it has not grown for a few seconds (or after
// two minutes): the server has stopped taking on work.
std::optional<long> peak_kb_settled(pid_t pid) {
  std::optional<long> peak = status_kb(pid, "VmHWM:");
  for (int quiet = 0, wait = 0; peak && quiet < 12 && wait < 480; ++wait) {
    std::this_thread::sleep_for(std::chrono::milliseconds(250));
    std::optional<long> now = status_kb(pid, "VmHWM:");
    quiet = now == peak ? quiet + 1 : 0;
    peak = now;
  }
  return peak;
}

json::value document_params(std::string_view uri) { return json::object{{"textDocument", json::object{{"uri", uri}}}}; }

TEST(HostileMemory, AnEditorThatReadsNothingHoldsTheServerBack) {
  LspTestClient client;
  start_with_reference(client);
  const std::string uri = "file:///hostile/outlined.wat";
  client.open_document(uri, large_module(SANITIZED ? 128 << 10 : 512 << 10));
  ASSERT_TRUE(published_for(client, uri));
  auto outline = client.call("textDocument/documentSymbol", document_params(uri), LONG_TIMEOUT);
  ASSERT_TRUE(outline);
  const std::size_t answer_bytes = json::serialize(*outline).size();
  std::optional<long> start = resident_kb(client.pid());
  ASSERT_TRUE(start);

  // Outline requests in one write, which the pipe to the server holds whole:
  // the server may stop reading.
  client.pause_reading();
  const int requests = SANITIZED ? 60 : 150;
  std::string write;
  for (int id = 1000; id < 1000 + requests; ++id) {
    write += lsp::encode_frame(json::serialize(json::object{
        {"jsonrpc", "2.0"}, {"id", id}, {"method", "textDocument/documentSymbol"}, {"params", document_params(uri)}}));
  }
  ASSERT_LT(write.size(), 60'000u);
  client.send_raw(write);
  std::optional<long> peak = peak_kb_settled(client.pid());
  ASSERT_TRUE(peak);
  if (!SANITIZED) {
    // The answers waiting to be written, and those being computed, hold a
    // few times one answer for each request running; all of them would be
    // 150 answers.
    const long bound_kb = static_cast<long>(20 * answer_bytes / 1024) + 32 * 1024;
    EXPECT_LT(*peak - *start, bound_kb) << "resident " << *start << " kB before, " << *peak << " kB at the peak; "
                                        << answer_bytes << " bytes an answer";
  }
  client.resume_reading();
  for (int id = 1000; id < 1000 + requests; ++id) {
    auto answer = client.wait_response(id, LONG_TIMEOUT);
    ASSERT_TRUE(answer) << id;
    ASSERT_TRUE(answer->at("result").is_array()) << id;
  }
  expect_reference_intact(client);
  expect_clean_exit(client);
}

TEST(HostileMemory, ClosedDocumentsGiveBackWhatTheirEditsAndRequestsTook) {
  LspTestClient client;
  start_with_reference(client);
  expect_reference_intact(client);
  // The server at rest with one small document: the empty server.
  std::optional<long> empty = resident_kb(client.pid());
  ASSERT_TRUE(empty);

  const std::size_t size = SANITIZED ? 128 << 10 : 1 << 20;
  const std::string typed_uri = "file:///hostile/typed.wat";
  std::string text = one_function_module(size);
  client.open_document(typed_uri, text);
  ASSERT_TRUE(published_for(client, typed_uri));
  const std::vector<std::string> others = {"file:///hostile/other1.wat", "file:///hostile/other2.wat"};
  for (const std::string& uri : others) {
    client.open_document(uri, large_module(size));
    ASSERT_TRUE(published_for(client, uri));
  }
  // An expression typed into the middle of the function, key by key, with
  // a search for references after each key.
  const std::string_view typed = "(i32.add (local.get $a) (i32.const 1)) drop ";
  const std::size_t at = text.find("    (local.set", text.size() / 2);
  ASSERT_NE(at, std::string::npos);
  const auto line = static_cast<std::int64_t>(std::count(text.begin(), text.begin() + static_cast<std::ptrdiff_t>(at), '\n'));
  for (std::size_t i = 0; i < typed.size(); ++i) {
    json::object position{{"line", line}, {"character", 4 + static_cast<std::int64_t>(i)}};
    client.notify("textDocument/didChange",
                  json::object{{"textDocument", json::object{{"uri", typed_uri}, {"version", 2 + i}}},
                               {"contentChanges", json::array{json::object{
                                                      {"range", json::object{{"start", position}, {"end", position}}},
                                                      {"text", typed.substr(i, 1)}}}}});
    json::value references = position_params(typed_uri, line + 1, 20);
    references.as_object()["context"] = json::object{{"includeDeclaration", true}};
    ASSERT_TRUE(client.call("textDocument/references", references, LONG_TIMEOUT)) << i;
  }
  for (const std::string& uri : others) {
    ASSERT_TRUE(client.call("textDocument/documentSymbol", document_params(uri), LONG_TIMEOUT));
  }
  for (const std::string& uri : {typed_uri, others[0], others[1]}) {
    client.notify("textDocument/didClose", json::object{{"textDocument", json::object{{"uri", uri}}}});
  }
  for (const std::string& uri : {typed_uri, others[0], others[1]}) {
    std::optional<json::array> last;
    while ((last = published_for(client, uri)) && !last->empty()) {
    }
    ASSERT_TRUE(last) << uri;
  }
  std::optional<long> end = resident_kb_settled(client.pid(), 3 * *empty);
  ASSERT_TRUE(end);
  if (!SANITIZED) {
    EXPECT_LE(*end, 3 * *empty) << "resident " << *empty << " kB with one small document, " << *end
                                << " kB after closing the large ones";
  }
  expect_reference_intact(client);
  expect_clean_exit(client);
}

}  // namespace
}  // namespace quarnel::hostile
