/*
 * Builds the pieces of the analysis text. One helper blanks bytes while keeping UTF-16 widths;
 * others apply patches, carry patches across an edit and group stray ")" into runs. FieldRepair
 * proposes replacement bytes for one broken field. It tokenizes the field once and pairs its
 * parentheses, then holds a plan (close points, cut from the outermost open form, keep the header,
 * blank it whole) that sets blank spans and close points. fit drops tokens before each point until
 * enough blank positions exist for its closers, and cut_further moves to the next plan when that
 * fails. Span lists are kept sorted and disjoint so holds can binary-search them.
 */
#include "parser/field_recovery.h"

#include <algorithm>
#include <utility>

#include "utils/utf8.h"

namespace quarnel {
namespace {

bool is_line_break(char c) { return c == '\n' || c == '\r'; }

std::uint32_t u32(std::size_t offset) { return static_cast<std::uint32_t>(offset); }

// Adds a span to a list kept in text order with no two spans overlapping.
void add_span(std::vector<ByteSpan>& spans, ByteSpan span) {
  // Finds the first span starting at or after the new one, so an equal start lands before the old
  // span and the merges below still join them.
  auto at = std::lower_bound(spans.begin(), spans.end(), span,
                             [](const ByteSpan& a, const ByteSpan& b) { return a.start < b.start; });
  at = spans.insert(at, span);
  // Merge with the neighbours it touches.
  if (at != spans.begin() && std::prev(at)->end >= at->start) {
    std::prev(at)->end = std::max(std::prev(at)->end, at->end);
    // erase returns the span after the removed one; stepping back leaves `at` on the merged span
    // so the loop below keeps extending it.
    at = std::prev(spans.erase(at));
  }
  // Touching counts as overlapping: with {2,5} and {8,10}, adding {4,9} first turns {2,5} into
  // {2,9}, then this loop swallows {8,10}, leaving {2,10}.
  while (std::next(at) != spans.end() && std::next(at)->start <= at->end) {
    at->end = std::max(at->end, std::next(at)->end);
    spans.erase(std::next(at));
  }
}

bool holds(const std::vector<ByteSpan>& spans, std::uint32_t offset) {
  // Spans are disjoint and in order, so the last span starting at or before offset is the only one
  // that can hold it; its end is exclusive.
  auto after = std::upper_bound(spans.begin(), spans.end(), offset,
                                [](std::uint32_t at, const ByteSpan& span) { return at < span.start; });
  return after != spans.begin() && offset < std::prev(after)->end;
}

}  // namespace

// Walks one character at a time so a multi-byte character is replaced as a whole; a lead byte
// whose continuation bytes are wrong or reach past `to` is handled as a single byte and becomes a
// space.
void blank_bytes(std::string& bytes, std::size_t from, std::size_t to) {
  std::size_t pos = from;
  while (pos < to) {
    std::size_t length = utf8_sequence_length(static_cast<unsigned char>(bytes[pos]));
    bool whole = pos + length <= to;
    for (std::size_t i = 1; whole && i < length; ++i) whole = (static_cast<unsigned char>(bytes[pos + i]) & 0xC0) == 0x80;
    if (length == 1 || !whole) {
      if (!is_line_break(bytes[pos])) bytes[pos] = ' ';
      ++pos;
      continue;
    }
    static constexpr std::string_view NBSP = "\xC2\xA0";
    static constexpr std::string_view ZWSP = "\xE2\x80\x8B";
    // The replacement has exactly `length` bytes, so replace keeps the string's size and all later
    // offsets: a two-byte NBSP, a three-byte ZWSP, and two NBSPs (four bytes, two UTF-16 units)
    // for a four-byte character.
    std::string_view with = length == 2 ? NBSP : length == 3 ? ZWSP : std::string_view("\xC2\xA0\xC2\xA0");
    bytes.replace(pos, length, with);
    pos += length;
  }
}

// Each patch overwrites as many bytes as it holds, cut short at the text's end, so the result
// keeps the text's length; patches apply in order, so a later one wins where two overlap.
std::string apply_patches(std::string_view text, std::span<const TextPatch> patches) {
  std::string out(text);
  for (const TextPatch& patch : patches) {
    if (patch.start >= out.size()) continue;
    out.replace(patch.start, std::min(patch.bytes.size(), out.size() - patch.start), patch.bytes, 0,
                std::min(patch.bytes.size(), out.size() - patch.start));
  }
  return out;
}

void edit_field_recovery(FieldRecovery& recovery, const TSInputEdit& edit) {
  const std::uint32_t start = edit.start_byte;
  const std::uint32_t old_end = edit.old_end_byte;
  // Only applied to offsets at or after old_end, so the subtraction never goes below zero.
  auto shifted = [&](std::uint32_t pos) { return pos - old_end + edit.new_end_byte; };

  std::vector<TextPatch> patches;
  for (TextPatch& patch : recovery.patches) {
    std::uint32_t end = patch.start + static_cast<std::uint32_t>(patch.bytes.size());
    // A patch ending exactly where the edit starts touches no edited byte and stays whole.
    if (end <= start) {
      patches.push_back(std::move(patch));
    } else if (patch.start >= old_end) {
      patch.start = shifted(patch.start);
      patches.push_back(std::move(patch));
    } else {
      // The edit replaced part of the patch: keep the bytes on either side.
      if (patch.start < start) patches.push_back(TextPatch{patch.start, patch.bytes.substr(0, start - patch.start)});
      if (end > old_end)
        patches.push_back(TextPatch{shifted(old_end), patch.bytes.substr(old_end - patch.start)});
    }
  }
  // Pieces are pushed in the order of the patches they come from, so text order holds.
  recovery.patches = std::move(patches);
  // What the edited text leaves broken is for the next parse to find.
  recovery.fields.clear();
  recovery.strays.clear();
  recovery.open_modules.clear();
  recovery.ended_modules.clear();
}

// The patch has the span's byte length and is made of blanks, so applying it moves no offset.
TextPatch blank_patch(std::string_view text, ByteSpan span) {
  std::string bytes(text.substr(span.start, span.end - span.start));
  blank_bytes(bytes, 0, bytes.size());
  return TextPatch{span.start, std::move(bytes)};
}

std::vector<ByteSpan> stray_runs(std::string_view text, const FieldLayout& layout) {
  std::vector<ByteSpan> runs;
  for (const ByteSpan& stray : layout.strays) {
    // A ")" right after another stray ")", with only blanks between, joins its run.
    const bool closer = stray.end == stray.start + 1 && text[stray.start] == ')';
    // Example: ")" at 5 and ")" at 8 with two spaces between form one run {5,9}; any non-blank
    // byte between them, a comment included, keeps them apart.
    if (!runs.empty() && closer && text[runs.back().end - 1] == ')' &&
        text.substr(runs.back().end, stray.start - runs.back().end).find_first_not_of(" \t\n\r") ==
            std::string_view::npos) {
      runs.back().end = stray.end;
      continue;
    }
    runs.push_back(stray);
  }
  return runs;
}

// ---------------------------------------------------------------------------
// FieldRepair

FieldRepair::FieldRepair(std::string_view text, const LayoutField& field) : text_(text), field_(field) {
  // Only the last close point decides: its forms, outermost first, start with the module's "("
  // when the module ends there, and hold the field's own "(" when the field is still open there.
  start_ = field.start;
  const bool unclosed = field.unclosed();
  // Whether the repair writes the field's own ")": it is open at its last
  // close point (after its module, when that ends there too).
  bool closes_field = false;
  if (unclosed) {
    const std::vector<OpenForm>& forms = field.closes.back().forms;
    closes_module_ = !forms.empty() && forms.front().start < field.start;
    closes_field = std::any_of(forms.begin(), forms.end(), [&](const OpenForm& f) { return f.start == field.start; });
  }
  closed_by_own_closer_ = !closes_field;
  // When the repair writes the field's ")", it reaches the last close point's limit so that the
  // blanks where that closer goes are its own; otherwise it stops past the field's end.
  end_ = closes_field ? field.closes.back().limit : field.end;

  std::vector<std::size_t> open;
  // Parentheses are paired with a stack; a ")" with no "(" and a "(" never closed keep NOT_FOUND,
  // which drop, error_unit and record read as a group that cannot be taken whole.
  for (Token token = next_token(text_, start_); token.kind != TokenKind::End && token.start < end_;
       token = next_token(text_, token.end)) {
    tokens_.push_back(token);
    match_.push_back(NOT_FOUND);
    if (token.kind == TokenKind::Open) {
      open.push_back(tokens_.size() - 1);
    } else if (token.kind == TokenKind::Close && !open.empty()) {
      match_[open.back()] = tokens_.size() - 1;
      match_.back() = open.back();
      open.pop_back();
    }
  }
  // The first plan only closes forms where the layout says; each later plan leaves out more of the
  // field.
  plan(Plan::ClosePoints);
  if (!fit()) cut_further();
}

void FieldRepair::plan(Plan plan) {
  plan_ = plan;
  points_.clear();
  blanks_.clear();
  blanked_errors_.clear();
  // For a field closed by its own ")", own_end is that ")" so cuts keep it; for an unclosed one it
  // is the end of its last token.
  const std::uint32_t own_end = closed_by_own_closer_ ? field_.end - 1 : field_.end;
  // The bytes before `from` kept, the field's own after them blanked, and
  // a point after them that closes the field when its ")" is not in the
  // text.
  auto cut_from = [&](std::uint32_t from) {
    if (from < own_end) blanks_.push_back(ByteSpan{from, own_end});
    // What a field closed as written holds that cannot be read.
    if (from < own_end && !field_.unclosed()) blanked_errors_.push_back(ByteSpan{from, own_end});
    // A field keeping its ")" needs no closer after the cut; otherwise one point at `from` closes
    // the field, its slots lying in the blanks just made.
    if (closed_by_own_closer_) return;
    Point point;
    point.layout = ClosePoint{from, end_, {}};
    point.kept_end = from;
    if (!closed_by_own_closer_) point.forms.push_back(OpenForm{field_.start, field_.keyword_end});
    points_.push_back(std::move(point));
  };
  switch (plan) {
    case Plan::ClosePoints:
      // Forms before the field's "(" are the module's; its closer is counted apart, through
      // closes_module_ in closers.
      for (const ClosePoint& layout : field_.closes) {
        Point point;
        point.layout = layout;
        point.kept_end = layout.at;
        for (const OpenForm& form : layout.forms)
          if (form.start >= field_.start) point.forms.push_back(form);
        points_.push_back(std::move(point));
      }
      break;
    case Plan::Outermost:
      // Keeps what lies before the outermost form still open, blanks from its "(" on, and closes
      // the field there.
      cut_from(field_.outermost_open.start);
      break;
    case Plan::Header: {
      // The keyword and the name after it.
      std::uint32_t header_end = field_.keyword_end;
      Token next = next_token(text_, header_end);
      // The name is kept only when the next token is code starting with "$" that ends before
      // own_end; otherwise the cut falls right after the keyword.
      if (next.kind == TokenKind::Code && text_[next.start] == '$' && next.end <= own_end) header_end = u32(next.end);
      cut_from(header_end);
      break;
    }
    case Plan::Whole:
      // Blanks up to field_.end, the field's ")" included, so the field takes no place in the
      // analysis text.
      blanks_.push_back(ByteSpan{start_, field_.end});
      // A field closed as written that cannot be read at all.
      if (!field_.unclosed()) blanked_errors_.push_back(ByteSpan{start_, field_.end});
      // A point with no forms writes no closer of its own; it lets the last point still carry the
      // module's ")".
      if (closes_module_) {
        Point point;
        point.layout = ClosePoint{start_, end_, {}};
        point.kept_end = start_;
        points_.push_back(std::move(point));
      }
      break;
    case Plan::None:
      break;
  }
}

std::size_t FieldRepair::token_index_before(std::uint32_t offset) const {
  // Finds the first token ending after offset, then walks back past trivia to the last code or
  // parenthesis token ending at or before it; tokens are in order and disjoint, as the search
  // needs.
  auto after = std::upper_bound(tokens_.begin(), tokens_.end(), offset,
                                [](std::uint32_t at, const Token& token) { return at < token.end; });
  for (std::size_t i = static_cast<std::size_t>(after - tokens_.begin()); i-- > 0;)
    if (tokens_[i].kind != TokenKind::Trivia) return i;
  return NOT_FOUND;
}

// Example: with "(func $f (param i32" open, forms [func, param]: one drop moves kept_end to the
// start of "i32"; the next finds "param" right after the innermost form's "(", moves kept_end to
// that "(", and the param form leaves the list, one closer fewer.
bool FieldRepair::drop(Point& point) {
  if (point.forms.empty()) return false;
  // Tokens before the previous point belong to it.
  const std::size_t index = static_cast<std::size_t>(&point - points_.data());
  const std::uint32_t floor = index > 0 ? points_[index - 1].layout.limit : start_;
  const std::size_t i = token_index_before(point.kept_end);
  // A point never drops below the previous point's limit: those tokens and slots serve that point.
  if (i == NOT_FOUND || tokens_[i].start < floor) return false;
  const Token& token = tokens_[i];
  std::uint32_t kept_end = u32(token.start);
  // A ")" is dropped with its whole group, back to its matching "("; one with no "(" in the field
  // stops the drop.
  if (token.kind == TokenKind::Close) {
    if (match_[i] == NOT_FOUND) return false;
    kept_end = u32(tokens_[match_[i]].start);
  } else if (token.kind == TokenKind::Code) {
    // A keyword goes with its "(".
    const std::size_t before = token_index_before(kept_end);
    if (before != NOT_FOUND && tokens_[before].kind == TokenKind::Open &&
        tokens_[before].start == point.forms.back().start)
      kept_end = u32(tokens_[before].start);
  }
  if (kept_end < floor) return false;
  // Forms whose "(" is now dropped need no closer, so they leave the point's list.
  point.kept_end = kept_end;
  while (!point.forms.empty() && point.forms.back().start >= point.kept_end) point.forms.pop_back();
  return true;
}

bool FieldRepair::blanked(std::uint32_t offset) const { return holds(blanks_, offset); }

const Token* FieldRepair::token_at(std::uint32_t offset) const {
  auto after = std::upper_bound(tokens_.begin(), tokens_.end(), offset,
                                [](std::uint32_t at, const Token& token) { return at < token.start; });
  if (after == tokens_.begin()) return nullptr;
  const Token& token = *std::prev(after);
  return offset < token.end ? &token : nullptr;
}

std::vector<std::uint32_t> FieldRepair::slots(const Point& point, std::size_t needed) const {
  // Blanks, and the bytes of the words dropped before the point, take
  // closers; comments and line breaks stay as they are.
  std::vector<std::uint32_t> found;
  // Scans the document from kept_end to the point's limit, taking positions in text order until
  // `needed` are found; bytes of non-ASCII characters are passed over so a ")" never splits one.
  for (std::uint32_t pos = point.kept_end; pos < point.layout.limit && found.size() < needed; ++pos) {
    const char c = text_[pos];
    if (is_line_break(c) || static_cast<unsigned char>(c) >= 0x80) continue;
    const Token* token = token_at(pos);
    const bool dropped = token && token->kind != TokenKind::Trivia && token->start >= point.kept_end &&
                         token->end <= point.layout.at;
    // A dropped token's bytes qualify because bytes blanks them; so does a space or tab that no
    // token covers.
    if (dropped || blanked(pos) || (!token && (c == ' ' || c == '\t'))) found.push_back(pos);
  }
  return found;
}

std::size_t FieldRepair::closers(std::size_t i, bool module_closer) const {
  const bool last = i + 1 == points_.size();
  // Example: a last point closing param and func in a field that ends its module needs three
  // closers, or two when bytes is asked for no module closer.
  return points_[i].forms.size() + (last && closes_module_ && module_closer ? 1 : 0);
}

bool FieldRepair::fit() {
  // Points are fitted in order; a later point's drops stay above the earlier point's limit, so
  // they leave the earlier point's slots as they are.
  for (std::size_t i = 0; i < points_.size(); ++i) {
    Point& point = points_[i];
    while (true) {
      const std::size_t needed = closers(i, true);
      if (slots(point, needed).size() >= needed) break;
      if (!drop(point)) return false;
    }
  }
  return true;
}

std::string FieldRepair::bytes(bool module_closer) const {
  std::string out(text_.substr(start_, end_ - start_));
  auto blank = [&](std::uint32_t from, std::uint32_t to) { blank_bytes(out, from - start_, to - start_); };
  // Blanks first, then each point's dropped tokens, then closers in the same slots fit counted;
  // the result has end_ - start_ bytes.
  for (const ByteSpan& span : blanks_) blank(span.start, span.end);
  for (const Point& point : points_)
    for (const Token& token : tokens_)
      if (token.kind != TokenKind::Trivia && token.start >= point.kept_end && token.end <= point.layout.at)
        blank(u32(token.start), u32(token.end));
  for (std::size_t i = 0; i < points_.size(); ++i)
    for (std::uint32_t slot : slots(points_[i], closers(i, module_closer))) out[slot - start_] = ')';
  return out;
}

std::uint32_t FieldRepair::typed_tail(const Point& point) const {
  // Example: a point where only the field is open has its tail on the line holding the point's
  // `at`; with "(param i3" open inside, the tail starts at that "(".
  return point.forms.back().start == field_.start ? line_start(point.layout.at) : point.forms.back().start;
}

bool FieldRepair::in_typed_tail(std::uint32_t offset) const {
  // Under the other plans no tail counts; step sends every error there straight to the next plan.
  if (plan_ != Plan::ClosePoints) return false;
  return std::any_of(points_.begin(), points_.end(), [&](const Point& point) {
    return !point.forms.empty() && offset >= typed_tail(point) && offset < point.layout.limit;
  });
}

// Only the first point whose tail holds the error is tried: one token is dropped there, and when
// the closers then fail to fit, the next plan takes over.
bool FieldRepair::step(ByteSpan error) {
  if (plan_ == Plan::ClosePoints) {
    // What the parser cannot read at the end of forms left open: the last
    // words before the point, as far back as the error.
    for (Point& point : points_) {
      if (point.forms.empty()) continue;
      const std::uint32_t tail = typed_tail(point);
      if (error.start < tail || error.start >= point.layout.limit) continue;
      if (drop(point) && fit()) return true;
      return cut_further();
    }
    // Elsewhere: the word the parser stumbled on, else the expression that
    // holds it.
    if (const std::optional<ByteSpan> unit = error_unit(error)) {
      // The blanked unit is also recorded as an error of the field; when no unit is found or the
      // closers stop fitting, the next plan follows.
      add_span(blanks_, *unit);
      add_span(blanked_errors_, *unit);
      if (fit()) return true;
    }
  }
  return cut_further();
}

bool FieldRepair::is_keyword(std::size_t i) const {
  if (tokens_[i].kind != TokenKind::Code) return false;
  const std::size_t before = token_index_before(u32(tokens_[i].start));
  // Only spaces and tabs may stand between the "(" and the word; a line break or comment between
  // makes it an ordinary word.
  return before != NOT_FOUND && tokens_[before].kind == TokenKind::Open &&
         text_.substr(tokens_[before].end, tokens_[i].start - tokens_[before].end).find_first_not_of(" \t") ==
             std::string_view::npos;
}

std::optional<ByteSpan> FieldRepair::error_unit(ByteSpan error) const {
  std::size_t first = NOT_FOUND;
  std::size_t last = NOT_FOUND;
  // An empty error span counts as the one byte at its start, so it still meets the token there.
  const std::uint32_t error_end = std::max(error.end, error.start + 1);
  for (std::size_t i = 0; i < tokens_.size(); ++i) {
    const Token& token = tokens_[i];
    if (token.kind == TokenKind::Trivia || token.end <= error.start || token.start >= error_end ||
        blanked(u32(token.start)))
      continue;
    if (first == NOT_FOUND) first = i;
    last = i;
  }
  if (first == NOT_FOUND) return std::nullopt;
  // The last plain word in range is blanked alone; a keyword is only blanked with its parentheses,
  // below.
  for (std::size_t i = last + 1; i-- > first;)
    if (tokens_[i].kind == TokenKind::Code && !is_keyword(i) && !blanked(u32(tokens_[i].start)))
      return ByteSpan{u32(tokens_[i].start), u32(tokens_[i].end)};
  // The expressions of its parentheses, and of a keyword.
  ByteSpan unit{u32(tokens_[first].start), u32(tokens_[last].end)};
  // Each parenthesis in range, and the "(" before each keyword, widens the unit to its whole
  // group: an error on "i32.add" right after "(" blanks the whole "(i32.add ...)"; a group with a
  // missing partner gives no unit.
  for (std::size_t i = first; i <= last; ++i) {
    std::size_t paren = i;
    if (is_keyword(i)) paren = token_index_before(u32(tokens_[i].start));
    else if (tokens_[i].kind != TokenKind::Open && tokens_[i].kind != TokenKind::Close) continue;
    if (match_[paren] == NOT_FOUND) return std::nullopt;
    unit.start = std::min(unit.start, u32(tokens_[std::min(paren, match_[paren])].start));
    unit.end = std::max(unit.end, u32(tokens_[std::max(paren, match_[paren])].end));
  }
  // A unit reaching the field's "(" would blank the field, which the Whole plan does instead.
  if (unit.start <= start_) return std::nullopt;  // the whole field
  return unit;
}

bool FieldRepair::cut_further() {
  while (plan_ != Plan::None) {
    Plan next = Plan::None;
    switch (plan_) {
      case Plan::ClosePoints:
        // Outermost is skipped when the field is closed or its outermost open form is the field
        // itself; each next plan is tried until one fits or None is reached.
        next = field_.unclosed() && field_.outermost_open.start != field_.start ? Plan::Outermost : Plan::Header;
        break;
      case Plan::Outermost:
        next = Plan::Header;
        break;
      case Plan::Header:
        next = Plan::Whole;
        break;
      default:
        break;
    }
    plan(next);
    if (plan_ != Plan::None && fit()) return true;
  }
  return false;
}

// Stops at start_, so the field's first line starts at its "(".
std::uint32_t FieldRepair::line_start(std::uint32_t offset) const {
  while (offset > start_ && !is_line_break(text_[offset - 1])) --offset;
  return offset;
}

// A point covers its innermost open form other than the field, from its "(" to the limit, and the
// span from the end of the last kept token to the limit; that span keeps at least one byte even
// when kept_end reaches the limit.
bool FieldRepair::in_closing(std::uint32_t offset) const {
  for (const Point& point : points_) {
    // In the innermost form left open there, which was being typed.
    if (!point.forms.empty() && point.forms.back().start != field_.start && offset >= point.forms.back().start &&
        offset < point.layout.limit)
      return true;
    // From the end of the last word kept before the point.
    const std::size_t kept = token_index_before(point.kept_end);
    const std::uint32_t from = kept == NOT_FOUND ? point.kept_end : std::min(point.kept_end, u32(tokens_[kept].end));
    if (offset >= from && offset < std::max(point.layout.limit, point.kept_end + 1)) return true;
  }
  // Blanks from a cut plan are the repair's; blanks over unreadable text are the author's errors
  // and stay out.
  return blanked(offset) && !holds(blanked_errors_, offset);
}

// Example: in "(i32.add (local.get $a) $b)", an offset in "$a" gives "(local.get $a)"; a group as
// large as the field never replaces it.
ByteSpan FieldRepair::expression_at(std::uint32_t offset) const {
  ByteSpan best{start_, field_.end};
  for (std::size_t i = 0; i < tokens_.size(); ++i) {
    if (tokens_[i].kind != TokenKind::Open || match_[i] == NOT_FOUND) continue;
    const ByteSpan group{u32(tokens_[i].start), u32(tokens_[match_[i]].end)};
    if (group.start <= offset && offset < group.end && group.end - group.start < best.end - best.start) best = group;
  }
  if (best.start != start_) return best;
  // In no group but the field: the words of a plain instruction before it,
  // back to the start of their line or a parenthesis.
  const std::size_t last = token_index_before(offset);
  // Outside every inner group, the plain words before offset on its line are taken, back to a
  // parenthesis, a keyword or the line start: an offset after "local.get $x" gives "local.get $x".
  if (last == NOT_FOUND || tokens_[last].kind != TokenKind::Code || tokens_[last].start < field_.keyword_end)
    return best;
  const std::uint32_t line = line_start(u32(tokens_[last].start));
  std::size_t first = last;
  for (std::size_t i = last; i-- > 0;) {
    if (tokens_[i].kind == TokenKind::Trivia) continue;
    if (tokens_[i].kind != TokenKind::Code || tokens_[i].start < line || is_keyword(i)) break;
    first = i;
  }
  return ByteSpan{u32(tokens_[first].start), u32(tokens_[last].end)};
}

RepairedField FieldRepair::record(std::span<const std::uint32_t> made_up) const {
  RepairedField r;
  r.start = start_;
  // Where the field ends in the analysis text: its own ")", or the closer
  // written for it.
  r.end = field_.end;
  // When the repair writes the field's ")", the field ends after the last closer of the last
  // point; with no closer there (a Whole plan that only closes the module) it ends at that point's
  // kept_end.
  if (!closed_by_own_closer_ && !points_.empty()) {
    const Point& last = points_.back();
    const std::vector<std::uint32_t> written = slots(last, last.forms.size());
    r.end = written.empty() ? last.kept_end : written.back() + 1;
  } else if (plan_ == Plan::Whole) {
    // A field blanked whole takes no bytes in the analysis.
    r.end = start_;
  }
  // The first byte read otherwise than written.
  const std::string analysed = bytes(false);
  // The analysis bytes leave out the module's ")", so that closer is no change to the field; when
  // nothing differs the cut stays at end_.
  r.cut = end_;
  for (std::uint32_t i = 0; i < analysed.size(); ++i) {
    if (analysed[i] != text_[start_ + i]) {
      r.cut = start_ + i;
      break;
    }
  }
  for (std::uint32_t at : made_up) r.cut = std::min(r.cut, at);
  // Made-up nodes move the cut earlier, but never before the field's "(".
  r.cut = std::max(r.cut, start_);
  // From the expression that holds it, among the field's own.
  {
    // The cut widens to the field's direct child holding it: at depth 1 a "(" whose group ends
    // after the cut, or never closes, becomes the cut; a cut inside "(result i3" moves to that
    // "(".
    std::size_t depth = 0;
    for (std::size_t i = 0; i < tokens_.size() && tokens_[i].start < r.cut; ++i) {
      const Token& token = tokens_[i];
      if (token.kind == TokenKind::Open) {
        const bool holds_cut = match_[i] == NOT_FOUND || tokens_[match_[i]].end > r.cut;
        if (depth == 1 && holds_cut) {
          r.cut = u32(token.start);
          break;
        }
        ++depth;
      } else if (token.kind == TokenKind::Close && depth > 0) {
        --depth;
      }
    }
  }

  // Taken from the layout's close points, not the plan's, so a later plan still reports where the
  // author left forms open.
  for (const ClosePoint& point : field_.closes) {
    if (point.forms.empty()) continue;
    const OpenForm& innermost = point.forms.back();
    r.unclosed.push_back(ByteSpan{innermost.start, innermost.keyword_end});
  }
  std::vector<ByteSpan> errors;
  // A lone "$" in the form left open, being typed, is the repair's.
  for (const ByteSpan& error : blanked_errors_)
    if (!(error.end == error.start + 1 && text_[error.start] == '$' && in_closing(error.start)))
      errors.push_back(error);
  // add_span merges, so a made-up node inside an expression already reported adds no second span.
  for (std::uint32_t at : made_up)
    if (!in_closing(at)) add_span(errors, expression_at(at));
  r.errors = std::move(errors);

  // Its name, left out.
  const Token name = next_token(text_, field_.keyword_end);
  // The name counts as left out only when it has a byte after "$", lies within the repair's bytes,
  // and the analysis bytes differ there.
  if (name.kind == TokenKind::Code && text_[name.start] == '$' && name.end > name.start + 1 && name.end <= end_ &&
      analysed.substr(name.start - start_, name.end - name.start) != text_.substr(name.start, name.end - name.start))
    r.dropped_name = WrittenName{ByteSpan{u32(name.start), u32(name.end)},
                                 std::string(text_.substr(name.start, name.end - name.start))};

  // Closed before its body began.
  const std::string_view keyword = keyword_after(text_, start_);
  // For import, type and rec an unclosed field always gets open_header; only func looks for a
  // body.
  if (field_.unclosed() && (keyword == "func" || keyword == "import" || keyword == "type" || keyword == "rec")) {
    bool body = false;
    std::size_t depth = 0;
    for (const Token& token : tokens_) {
      if (token.kind == TokenKind::Trivia) continue;
      const bool kept = !blanked(u32(token.start)) && std::none_of(points_.begin(), points_.end(), [&](const Point& p) {
        return token.start >= p.kept_end && token.end <= p.layout.at;
      });
      // A ")" lowers the depth before the checks below, and a stray one never takes it below zero.
      if (token.kind == TokenKind::Close) {
        if (depth > 0) --depth;
        continue;
      }
      // At depth 1, inside the field's own "(", a kept token other than a "$" name, a string or a
      // header form (export, import, type, param, result, local) starts the body; blanked and
      // dropped tokens do not count.
      if (depth == 1 && kept && keyword == "func" && token.start >= field_.keyword_end) {
        const char first = text_[token.start];
        const std::string_view child = token.kind == TokenKind::Open ? keyword_after(text_, token.start) : "";
        const bool header = token.kind == TokenKind::Code
                                ? first == '$' || first == '"'
                                : child == "export" || child == "import" || child == "type" || child == "param" ||
                                      child == "result" || child == "local";
        if (!header) body = true;
      }
      if (token.kind == TokenKind::Open) ++depth;
    }
    r.open_header = !body;
  }
  return r;
}

}  // namespace quarnel
