#pragma once

// One server process driven through the protocol, with the timings the
// benchmark reports: a document's open and changes until their immediate
// publication, the delayed publication, request round trips and the
// server's resident memory.

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include <boost/json/value.hpp>

#include "support/lsp_test_client.h"

namespace quarnel::bench {

using Clock = std::chrono::steady_clock;

// A place in a document in LSP coordinates (the benchmark's texts are
// ASCII, so characters are bytes).
struct Position {
  std::uint32_t line = 0;
  std::uint32_t character = 0;
};

// One change of a document: the range it replaces and the new text.
struct Edit {
  Position start;
  Position end;
  std::string text;
};

// A publication that the driver waited for.
struct Publication {
  double ms = 0;            // since the message that caused it was sent
  std::size_t errors = 0;   // diagnostics of severity Error
  std::string first_error;  // the message of the first one, with its line
};

// Throws when the publication holds an Error diagnostic: the benchmark
// modules are valid, so it is a false error, and timings would describe an
// error path that users of valid code never take. `what` names the step.
void require_no_errors(const Publication& p, const std::string& what);

class ServerSession {
 public:
  explicit ServerSession(const std::string& server_path);

  // didOpen; the time to the document's immediate publication.
  Publication open(const std::string& uri, std::string_view text);
  // didOpen of each document (URI and text) at once, and while they are
  // analysed, hovers at `at` of the open document `other` one after another
  // until every opened document's immediate publication has arrived: those
  // publications, in the order of the documents, and the hovers' round
  // trips in milliseconds.
  struct OpenWithHovers {
    std::vector<Publication> opened;
    std::vector<double> hovers;
  };
  OpenWithHovers hovers_while_opening(const std::vector<std::pair<std::string, std::string_view>>& documents,
                                      const std::string& other, Position at);
  // `count` documentSymbol requests of `uri` at once, and while they are
  // computed, hovers at `at` of `other` one after another until every
  // outline has arrived: the hovers' round trips in milliseconds.
  std::vector<double> hovers_during_outlines(const std::string& uri, std::size_t count, const std::string& other,
                                             Position at);
  // One didChange; the time to its immediate publication. A hover of the
  // document sent right after the change marks where the immediate
  // publication ends: the server answers it only after the change and
  // writes the change's publication before the answer, so the last
  // publication before the answer is the change's (a delayed publication
  // of an earlier change that arrives first is told apart).
  Publication change(const std::string& uri, const Edit& edit);
  // One didChange for each edit, all sent with one write; the time to the
  // last one's immediate publication.
  Publication changes(const std::string& uri, const std::vector<Edit>& edits);
  // didClose.
  void close(const std::string& uri);
  // The next publication of the document, `since` being when its cause was
  // sent (a delayed publication after a change).
  Publication next_publication(const std::string& uri, Clock::time_point since);
  // Waits for the document's pending publications until none arrives for
  // `quiet`; the number taken.
  std::size_t settle(const std::string& uri, std::chrono::milliseconds quiet);
  // One request's round trip in milliseconds, until the last byte of the
  // answer was read (its parse by the client not counted); negative when no
  // answer came.
  double request(std::string_view method, boost::json::value params);
  // The server's resident and peak resident memory in bytes.
  std::size_t resident_bytes() const;
  std::size_t peak_resident_bytes() const;

 private:
  // Hovers at `at` of `other` one after another until `done()`.
  std::vector<double> hovers_until(const std::function<bool()>& done, const std::string& other, Position at);

  quarnel::testing::LspTestClient client_;
  std::int64_t version_ = 1;
};

// Opens `text` `opens` times (at least once) as "<prefix><n><suffix>", each
// closed before the next, waiting for each open's delayed run too; both
// publications must hold no Error (`where` names the document). Each open's
// time is appended to `times`; `after_open`, when given, is called with
// each open's number and URI once its delayed run is in. The URI of the last
// one, still open.
std::string open_repeatedly(ServerSession& server, std::string_view text, std::size_t opens,
                            const std::string& prefix, const std::string& suffix, const std::string& where,
                            std::vector<double>& times,
                            const std::function<void(std::size_t, const std::string&)>& after_open = {});

// The LSP position of a byte offset in an ASCII text.
Position position_of(std::string_view text, std::size_t offset);

// Replaces [begin, end) of the text with `replacement`; the edit that says
// so.
Edit splice(std::string& text, std::size_t begin, std::size_t end, std::string_view replacement);

// `count` places spread evenly over the text, each the second character
// after the next occurrence of `before` (the first when none follows): with
// `before` "(local.get " the identifier's first letter after its "$".
std::vector<Position> spread_positions(const std::string& text, std::string_view before, std::size_t count);

// The edit number `i` of `count` spread over the text, applied to `text`:
// even ones replace the first digit of the next "i32.const" operand at or
// after their place, odd ones insert a space at the start of the next line.
// Both keep the module valid.
Edit next_edit(std::string& text, std::size_t i, std::size_t count);

// "textDocument/..." parameters for a position of a document.
boost::json::value position_params(const std::string& uri, Position at);

}  // namespace quarnel::bench
