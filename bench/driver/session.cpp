/*
 * Drives a language server through a test client and times its protocol traffic. ServerSession
 * sends opens and changes and waits for the document's publishDiagnostics, counting Error
 * diagnostics in it. It also times hovers while other work runs, and reads the server's memory
 * from /proc. The constructor must get an answer to initialize before anything else. Document
 * versions rise across all changes of a session. Free helpers turn byte offsets into line and
 * character positions, build range edits that are also applied to the caller's text copy, and
 * choose places spread over a text.
 */
#include "driver/session.h"

#include <algorithm>
#include <fstream>
#include <stdexcept>

#include <boost/json/object.hpp>
#include <fmt/format.h>

namespace quarnel::bench {
namespace json = boost::json;
using namespace std::chrono_literals;

namespace {

// Generous: a 10 MB document on a loaded machine may take many seconds.
constexpr std::chrono::milliseconds LONG_WAIT = 600s;
constexpr std::string_view PUBLISH = "textDocument/publishDiagnostics";

double ms_since(Clock::time_point start) {
  return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

// The returned filter owns a copy of `uri`. It accepts only messages whose params object carries
// that exact uri string.
std::function<bool(const json::object&)> for_uri(const std::string& uri) {
  return [uri](const json::object& message) {
    const json::value* params = message.if_contains("params");
    const json::value* got = params && params->is_object() ? params->get_object().if_contains("uri") : nullptr;
    return got && got->is_string() && got->get_string() == uri;
  };
}

Publication read_publication(const json::object& message, double ms) {
  Publication publication{ms, 0, {}};
  const json::value& diagnostics = message.at("params").at("diagnostics");
  for (const json::value& d : diagnostics.as_array()) {
    const json::value* severity = d.as_object().if_contains("severity");
    if (!severity || !severity->is_int64() || severity->as_int64() != 1) continue;
    if (publication.errors++ == 0) {
      publication.first_error = "line " + std::to_string(d.at("range").at("start").at("line").as_int64() + 1) + ": " +
                                std::string(d.at("message").as_string());
    }
  }
  return publication;
}

// Finds the /proc status line that starts with `field` and parses the number after it in kB:
// "VmRSS:  2048 kB" gives 2097152 bytes. The result is 0 when the field or the file is missing.
std::size_t status_field(pid_t pid, std::string_view field) {
  std::ifstream status("/proc/" + std::to_string(pid) + "/status");
  std::string line;
  while (std::getline(status, line)) {
    if (line.rfind(field, 0) == 0) return std::stoull(line.substr(field.size() + 1)) * 1024;
  }
  return 0;
}

}  // namespace

void require_no_errors(const Publication& p, const std::string& what) {
  if (p.errors == 0) return;
  throw std::runtime_error(fmt::format("{}: {} Error diagnostic(s) on a valid generated module, the first at {}", what,
                                       p.errors, p.first_error));
}

ServerSession::ServerSession(const std::string& server_path) : client_(server_path) {
  if (!client_.initialize()) throw std::runtime_error("the server does not answer initialize");
}

Publication ServerSession::open(const std::string& uri, std::string_view text) {
  const Clock::time_point start = Clock::now();
  client_.open_document(uri, text);
  return next_publication(uri, start);
}

Publication ServerSession::change(const std::string& uri, const Edit& edit) { return changes(uri, {edit}); }

// Each edit is its own didChange notification, with the next version number, and all are sent
// together. The timing runs from just before sending them to the arrival of the last publication
// for the document.
Publication ServerSession::changes(const std::string& uri, const std::vector<Edit>& edits) {
  auto at = [](Position p) { return json::object{{"line", p.line}, {"character", p.character}}; };
  std::vector<json::value> params;
  for (const Edit& edit : edits) {
    params.push_back(json::object{
        {"textDocument", json::object{{"uri", uri}, {"version", ++version_}}},
        {"contentChanges", json::array{json::object{{"range", json::object{{"start", at(edit.start)}, {"end", at(edit.end)}}},
                                                    {"text", edit.text}}}}});
  }
  const Clock::time_point start = Clock::now();
  client_.notify_together("textDocument/didChange", params);
  // A hover at 0:0 serves only as a marker; its answer shows the changes were sent ahead of it.
  const json::value marker = client_.request("textDocument/hover", position_params(uri, Position{0, 0}));
  auto answer = client_.wait_response_received(marker, LONG_WAIT);
  if (!answer) throw std::runtime_error("no answer to the marker request");
  // Every publication of the document before the answer is in; the last is
  // the change's own.
  std::optional<quarnel::testing::LspTestClient::Received> last;
  while (auto got = client_.wait_notification_received(PUBLISH, 0ms, for_uri(uri))) last = std::move(got);
  // When nothing was queued yet, this waits for the first publication instead of failing.
  if (!last) last = client_.wait_notification_received(PUBLISH, LONG_WAIT, for_uri(uri));
  if (!last) throw std::runtime_error("no publication after a change of " + uri);
  return read_publication(last->message, std::chrono::duration<double, std::milli>(last->arrived - start).count());
}

void ServerSession::close(const std::string& uri) {
  client_.notify("textDocument/didClose", json::object{{"textDocument", json::object{{"uri", uri}}}});
}

// `done` is checked before each hover, so no hover is made if it is already true. A hover with no
// answer within the long wait throws.
std::vector<double> ServerSession::hovers_until(const std::function<bool()>& done, const std::string& other,
                                                Position at) {
  std::vector<double> hovers;
  const json::value params = position_params(other, at);
  while (!done()) {
    const double ms = request("textDocument/hover", params);
    if (ms < 0) throw std::runtime_error("no answer to a hover of " + other);
    hovers.push_back(ms);
  }
  return hovers;
}

// All opens are sent before any hover. Each document's publication is then polled without waiting
// between hovers, so an open's time is taken at the poll and can lag its arrival by up to one
// hover.
ServerSession::OpenWithHovers ServerSession::hovers_while_opening(
    const std::vector<std::pair<std::string, std::string_view>>& documents, const std::string& other, Position at) {
  OpenWithHovers result;
  result.opened.resize(documents.size());
  std::vector<bool> arrived(documents.size(), false);
  const Clock::time_point start = Clock::now();
  for (const auto& [uri, text] : documents) client_.open_document(uri, text);
  std::size_t waiting = documents.size();
  result.hovers = hovers_until(
      [&] {
        for (std::size_t i = 0; i < documents.size(); ++i) {
          if (arrived[i]) continue;
          if (auto message = client_.wait_notification(PUBLISH, 0ms, for_uri(documents[i].first))) {
            result.opened[i] = read_publication(*message, ms_since(start));
            arrived[i] = true;
            --waiting;
          }
        }
        return waiting == 0;
      },
      other, at);
  return result;
}

// Sends all the documentSymbol requests at once, then hovers until every one of them has been
// answered; answered ids are dropped from `waiting` as they arrive.
std::vector<double> ServerSession::hovers_during_outlines(const std::string& uri, std::size_t count,
                                                         const std::string& other, Position at) {
  std::vector<json::value> waiting;
  for (std::size_t i = 0; i < count; ++i)
    waiting.push_back(client_.request("textDocument/documentSymbol", json::object{{"textDocument", json::object{{"uri", uri}}}}));
  return hovers_until(
      [&] {
        std::erase_if(waiting, [&](const json::value& id) { return client_.wait_response(id, 0ms).has_value(); });
        return waiting.empty();
      },
      other, at);
}

// Times from `since` to the receipt of the next publication for the document; it throws if none
// arrives within the long wait.
Publication ServerSession::next_publication(const std::string& uri, Clock::time_point since) {
  auto message = client_.wait_notification(PUBLISH, LONG_WAIT, for_uri(uri));
  if (!message) throw std::runtime_error("no publication for " + uri);
  return read_publication(*message, ms_since(since));
}

// Keeps taking publications until none arrives within `quiet`, so it blocks for at least one
// `quiet` period. Returns how many it took.
std::size_t ServerSession::settle(const std::string& uri, std::chrono::milliseconds quiet) {
  std::size_t taken = 0;
  while (client_.wait_notification(PUBLISH, quiet, for_uri(uri))) ++taken;
  return taken;
}

// Returns -1 when no answer arrives within the long wait.
double ServerSession::request(std::string_view method, json::value params) {
  const Clock::time_point start = Clock::now();
  const json::value id = client_.request(method, std::move(params));
  auto answer = client_.wait_response_received(id, LONG_WAIT);
  if (!answer) return -1;
  // Until the answer's last byte was read: the client's parse of the
  // answer into a value afterwards is the client's own work.
  return std::chrono::duration<double, std::milli>(answer->arrived - start).count();
}

std::size_t ServerSession::resident_bytes() const { return status_field(client_.pid(), "VmRSS:"); }
std::size_t ServerSession::peak_resident_bytes() const { return status_field(client_.pid(), "VmHWM:"); }

std::string open_repeatedly(ServerSession& server, std::string_view text, std::size_t opens,
                            const std::string& prefix, const std::string& suffix, const std::string& where,
                            std::vector<double>& times,
                            const std::function<void(std::size_t, const std::string&)>& after_open) {
  std::string uri;
  for (std::size_t n = 0; n < std::max<std::size_t>(opens, 1); ++n) {
    if (!uri.empty()) server.close(uri);
    uri = prefix + std::to_string(n) + suffix;
    const Publication opened = server.open(uri, text);
    require_no_errors(opened, where + ", immediate publication after didOpen");
    times.push_back(opened.ms);
    // The open's delayed run, out of the way of the next sample.
    require_no_errors(server.next_publication(uri, Clock::now()), where + ", delayed publication after didOpen");
    if (after_open) after_open(n, uri);
  }
  return uri;
}

Position position_of(std::string_view text, std::size_t offset) {
  offset = std::min(offset, text.size());
  const auto line = static_cast<std::uint32_t>(std::count(text.begin(), text.begin() + offset, '\n'));
  const std::size_t line_start = text.rfind('\n', offset == 0 ? 0 : offset - 1);
  const std::size_t column = line_start == std::string_view::npos || offset == 0 ? offset : offset - line_start - 1;
  return {line, static_cast<std::uint32_t>(column)};
}

// The i-th search starts at the middle of the i-th of `count` equal slices: size 1000 and count 4
// give 125, 375, 625 and 875. It falls back to the first match and stops when there is none. Each
// position is one byte past the end of `before`.
std::vector<Position> spread_positions(const std::string& text, std::string_view before, std::size_t count) {
  std::vector<Position> out;
  for (std::size_t i = 0; i < count; ++i) {
    std::size_t at = text.find(before, (2 * i + 1) * text.size() / (2 * count));
    if (at == std::string::npos) at = text.find(before);
    if (at == std::string::npos) break;
    out.push_back(position_of(text, at + before.size() + 1));
  }
  return out;
}

// Even samples change the digit after the first "(i32.const " at or past `place` ('9' becomes
// '1'). Odd samples insert a space at the start of the line after `place`, or at offset 0 when no
// newline follows.
Edit next_edit(std::string& text, std::size_t i, std::size_t count) {
  const std::size_t place = (2 * i + 1) * text.size() / (2 * count);
  if (i % 2 == 0) {
    static constexpr std::string_view OPERAND = "(i32.const ";
    std::size_t at = text.find(OPERAND, place);
    while (at != std::string::npos && !std::isdigit(static_cast<unsigned char>(text[at + OPERAND.size()])))
      at = text.find(OPERAND, at + 1);
    if (at == std::string::npos) at = text.find(OPERAND);
    const std::size_t digit = at + OPERAND.size();
    return splice(text, digit, digit + 1, std::string(1, text[digit] == '9' ? '1' : static_cast<char>(text[digit] + 1)));
  }
  std::size_t line_start = text.find('\n', place);
  line_start = line_start == std::string::npos ? 0 : line_start + 1;
  return splice(text, line_start, line_start, " ");
}

// The range is computed on the text before the replacement, as the protocol requires. Starting at
// 3:5, replacing "ab\nc" ends the range at 4:1. Only then is the caller's text changed.
Edit splice(std::string& text, std::size_t begin, std::size_t end, std::string_view replacement) {
  const Position start = position_of(text, begin);
  Position stop = start;
  for (std::size_t i = begin; i < end; ++i) {
    if (text[i] == '\n') {
      ++stop.line;
      stop.character = 0;
    } else {
      ++stop.character;
    }
  }
  text.replace(begin, end - begin, replacement);
  return {start, stop, std::string(replacement)};
}

json::value position_params(const std::string& uri, Position at) {
  return json::object{{"textDocument", json::object{{"uri", uri}}},
                      {"position", json::object{{"line", at.line}, {"character", at.character}}}};
}

}  // namespace quarnel::bench
