/*
 * Checks what the in-process server sends, schedules its handlers over two io_contexts, and picks
 * LSP positions for fuzz inputs. Every body the backend emits goes through the sink built in
 * FuzzServer's constructor into SentMessageCheck. That check parses the body, rejects internal
 * errors and, for diagnostics published for its URI, walks them with check_value against a
 * TextLines view of its text. run spawns a coroutine on the loop's context and drains both
 * contexts one handler at a time, the side chosen by Choices. finish then turns an escaped
 * exception or an unfinished task into fail, and every failed check ends in abort.
 */
#include "fuzz/fuzz_server.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>

#include <boost/json/parse.hpp>

#include "native/lsp/json_rpc.h"
#include "native/server/positions.h"

namespace quarnel::fuzz {
namespace json = boost::json;
namespace asio = boost::asio;

// Prints the reason and an optional detail to stderr, then aborts instead of returning, so no
// caller code after a failed check ever runs.
void fail(std::string_view what, std::string_view detail) {
  std::fprintf(stderr, "fuzz check failed: %.*s\n", static_cast<int>(what.size()), what.data());
  // The detail is often a whole message body, so only its first 2000 bytes are printed: a
  // 3000-byte body prints 2000.
  if (!detail.empty()) std::fprintf(stderr, "%.*s\n", static_cast<int>(std::min<std::size_t>(detail.size(), 2000)), detail.data());
  std::abort();
}

namespace {

// Reads a member as an unsigned 32-bit value whether the JSON parser stored it as int64 or uint64.
// A missing member, a negative value, a value above 0xFFFFFFFF, a double or a non-number all give
// nullopt, so -1 is never read as 4294967295 and the caller skips the object.
std::optional<std::uint32_t> number(const json::object& object, std::string_view name) {
  const json::value* value = object.if_contains(name);
  if (!value) return std::nullopt;
  if (value->is_int64() && value->get_int64() >= 0 && value->get_int64() <= 0xFFFFFFFF)
    return static_cast<std::uint32_t>(value->get_int64());
  if (value->is_uint64() && value->get_uint64() <= 0xFFFFFFFF) return static_cast<std::uint32_t>(value->get_uint64());
  return std::nullopt;
}

// Any non-object, or a line or character that number rejects, gives nullopt, and check_value then
// treats the object as not a range.
std::optional<lsp::Position> position(const json::value& value) {
  const json::object* object = value.if_object();
  if (!object) return std::nullopt;
  auto line = number(*object, "line");
  auto character = number(*object, "character");
  if (!line || !character) return std::nullopt;
  return lsp::Position{*line, *character};
}

// Strict order: equal positions are not before each other, so an empty range passes the
// end-before-start check.
bool before(const lsp::Position& a, const lsp::Position& b) {
  return a.line < b.line || (a.line == b.line && a.character < b.character);
}

// lines is computed from text by its default initializer, so text must stay declared first; the
// view must outlive the struct.
struct TextLines {
  std::string_view text;
  LineStarts lines = build_line_starts(text);

  std::size_t count() const { return lines.starts.size(); }
  // The UTF-16 length of a line (without its "\n").
  std::uint32_t width(std::uint32_t line) const {
    // end is the byte just before the next line's start, where that line's "\n" sits; the last
    // line runs to the end of the text.
    std::uint64_t start = lines.starts[line];
    std::uint64_t end = line + 1 < lines.starts.size() ? lines.starts[line + 1] - 1 : text.size();
    auto column = static_cast<std::uint32_t>(end - start);
    // Mapping an empty range at the byte column turns it into UTF-16 units, so a line holding only
    // the two-byte "é" has width 1.
    return range_to_lsp(text, lines, Range{line, column, line, column}).start.character;
  }
  // The column just past a line's last character is allowed because LSP ranges end exclusively: on
  // a line "abc", character 3 holds and 4 does not.
  bool holds(const lsp::Position& p) const { return p.line < count() && p.character <= width(p.line); }
};

// Recurses through arrays and every object member, so a range nested at any depth is found. An
// object with start and end is checked as a range, and one with startLine and endLine as a folding
// range. Scalars are ignored.
void check_value(const json::value& value, const TextLines& text, std::string_view what) {
  if (const json::array* array = value.if_array()) {
    for (const json::value& item : *array) check_value(item, text, what);
    return;
  }
  const json::object* object = value.if_object();
  if (!object) return;
  const json::value* start = object->if_contains("start");
  const json::value* end = object->if_contains("end");
  if (start && end) {
    auto from = position(*start);
    auto to = position(*end);
    // If start or end does not parse as a position, the object is skipped rather than failed.
    if (from && to) {
      if (before(*to, *from)) fail("a range ends before it starts", what);
      if (!text.holds(*from) || !text.holds(*to)) fail("a range lies outside the document", what);
    }
  }
  auto start_line = number(*object, "startLine");
  auto end_line = number(*object, "endLine");
  // Valid line indices are 0 to count()-1, so with 3 lines an endLine of 3 fails; startLine equal
  // to endLine passes.
  if (start_line && end_line && (*end_line < *start_line || *end_line >= text.count()))
    fail("a folding range lies outside the document", what);
  // Members are visited even after a range passed, so the range's own start and end objects are
  // walked too; having neither pair, they pass.
  for (const auto& member : *object) check_value(member.value(), text, what);
}

}  // namespace

// The TextLines temporary lives for the whole call and only views text.
void check_ranges_inside(const json::value& answer, std::string_view text, std::string_view what) {
  check_value(answer, TextLines{text}, what);
}

void SentMessageCheck::operator()(std::string_view body) const {
  // The strict parser refuses ill-formed UTF-8 as well as ill-formed JSON.
  boost::system::error_code ec;
  json::value message = json::parse(body, ec);
  // A parse error or a top-level array, number or string each fail here, and the body is printed
  // as the detail.
  if (ec || !message.is_object()) fail("the server sent a body that is not a JSON object in UTF-8", body);
  const json::object& object = message.get_object();
  if (const json::value* error = object.if_contains("error")) {
    const json::value* code = error->is_object() ? error->get_object().if_contains("code") : nullptr;
    // Only InternalError fails; other error codes, such as those for bad parameters, are allowed
    // answers.
    if (code && *code == static_cast<int>(lsp::ErrorCode::InternalError)) fail("the server answered an internal error", body);
  }
  const json::value* method = object.if_contains("method");
  // An empty uri turns off the diagnostics part, and so does any message other than a diagnostics
  // publication.
  if (uri.empty() || !method || *method != "textDocument/publishDiagnostics") return;
  const json::value* params = object.if_contains("params");
  const json::value* sent_uri = params && params->is_object() ? params->get_object().if_contains("uri") : nullptr;
  if (!sent_uri || !sent_uri->is_string() || sent_uri->get_string() != uri) return;
  const json::value* diagnostics = params->get_object().if_contains("diagnostics");
  // For the watched document, a missing or non-array diagnostics member fails instead of being
  // skipped.
  if (!diagnostics || !diagnostics->is_array()) fail("a publication without a list", body);
  const TextLines lines{text};
  for (const json::value& diagnostic : diagnostics->get_array()) {
    // The reference parser's range is one byte wide, so it may end past its
    // line; an error at the end of the text lies at the start of the line
    // after the last.
    const json::value* source = diagnostic.is_object() ? diagnostic.get_object().if_contains("source") : nullptr;
    if (source && *source == "wast-validator") {
      auto start = position(diagnostic.at("range").at("start"));
      if (!start) fail("a diagnostic without a start", body);
      if (!lines.holds(*start) && !(start->line == lines.count() && start->character == 0))
        fail("a reference parser diagnostic starts outside the document", body);
      continue;
    }
    // Every other diagnostic gets the generic walk, so both its range and any nested related
    // ranges are checked.
    check_value(diagnostic, lines, body);
  }
}

// check_ is declared before sink_, so the lambda copies an initialized pointer and sees later
// edits made through check(). pool_ and io_ precede backend_, so its executor already exists.
FuzzServer::FuzzServer()
    : check_(std::make_shared<SentMessageCheck>()),
      sink_(std::make_shared<const lsp::MessageSink>([check = check_](std::string body) { (*check)(body); })),
      backend_(make_backend(lsp::ClientHandle(sink_), pool_.get_executor())) {
  // With no delay, the delayed runs are ready handlers at once, so poll_one reaches them and drain
  // does not stop before they run.
  backend_->diagnostics_delay = std::chrono::milliseconds(0);
}

// Drops this object's reference to the backend before any other member is destroyed.
FuzzServer::~FuzzServer() { backend_.reset(); }

// Reseeding restarts the sequence, so one seed always replays the same interleaving.
void FuzzServer::set_schedule(std::uint64_t seed) { schedule_ = Choices(seed); }

bool FuzzServer::step_one() {
  // One draw per step: 0 tries the pool first, 1 the loop. When the chosen context has nothing
  // ready, the other is tried, so a step runs nothing only if both are idle.
  const bool pool_first = schedule_.below(2) == 0;
  asio::io_context& first = pool_first ? pool_ : io_;
  asio::io_context& second = pool_first ? io_ : pool_;
  // An io_context that ran out of work stays stopped, and poll_one would run nothing until it is
  // restarted.
  first.restart();
  if (first.poll_one() > 0) return true;
  second.restart();
  return second.poll_one() > 0;
}

std::size_t FuzzServer::step(std::size_t count) {
  std::size_t ran = 0;
  while (ran < count && step_one()) ++ran;
  return ran;
}

void FuzzServer::run(asio::awaitable<void> task) {
  bool done = false;
  std::exception_ptr error;
  // The handler writes to locals of this frame; drain runs before the function returns, so the
  // handler can only fire while they exist.
  asio::co_spawn(io_, std::move(task), [&](std::exception_ptr e) {
    error = e;
    done = true;
  });
  drain();
  finish(error, done);
}

void FuzzServer::drain() {
  // poll_one runs only ready handlers and never waits, so the loop ends as soon as both contexts
  // are idle, even with a timer still pending.
  while (step_one()) {
  }
}

void FuzzServer::finish(std::exception_ptr error, bool done) {
  if (error) {
    try {
      std::rethrow_exception(error);
    } catch (const std::exception& e) {
      fail("a handler threw", e.what());
    } catch (...) {
      fail("a handler threw");
    }
  }
  // No error and not done means the coroutine is suspended on something that no remaining handler
  // will complete.
  if (!done) fail("a handler never completed although nothing was left to run");
}

std::uint32_t Choices::next() {
  // splitmix64
  std::uint64_t z = (state_ += 0x9E3779B97F4A7C15ull);
  z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
  z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
  // The cast keeps bits 16 to 47 of the final mix; below then reduces them with a modulo.
  return static_cast<std::uint32_t>((z ^ (z >> 31)) >> 16);
}

// Offsets past the end are clamped, so offset 100 in a 10-byte text gives the position of the end.
lsp::Position position_of_offset(std::string_view text, std::size_t offset) {
  // Lines as the protocol counts them: a lone "\r" ends one too.
  const TextPoint point = point_at_offset(text, std::min(offset, text.size()));
  return {point.line, range_to_lsp(text, Range{point.line, point.column, point.line, point.column}).start.character};
}

lsp::Position pick_position(Choices& choices, std::string_view text) {
  std::uint32_t kind = choices.below(16);
  // Kinds 0 to 10 (11 of 16 draws) give a real offset; below(size + 1) makes the end itself
  // reachable, so a 10-byte text draws 0 to 10.
  if (kind < 11) return position_of_offset(text, choices.below(static_cast<std::uint32_t>(text.size()) + 1));
  lsp::Position at = position_of_offset(text, choices.below(static_cast<std::uint32_t>(text.size()) + 1));
  switch (kind) {
    case 11:  // past the end of its line
      return {at.line, at.character + 1 + choices.below(8)};
    case 12:  // past the last line
      // Adds one plus the count of "\n" bytes to the drawn line, with a small character.
      return {at.line + 1 + static_cast<std::uint32_t>(std::count(text.begin(), text.end(), '\n')), choices.below(4)};
    case 13:
      // The largest character a position can hold.
      return {at.line, 0xFFFFFFFFu};
    case 14:
      // The largest line a position can hold.
      return {0xFFFFFFFFu, at.character};
    default:  // a byte column where a character is expected
      // A column from 0 to 255, drawn with no regard to the line's width or its UTF-16 count.
      return {at.line, choices.below(256)};
  }
}

}  // namespace quarnel::fuzz
