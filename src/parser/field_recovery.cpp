#include "parser/field_recovery.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <limits>
#include <optional>
#include <utility>

#include "parser/recovery_tokens.h"
#include "utils/utf8.h"

namespace quarnel {
namespace {

// ---------------------------------------------------------------------------
// Opening parentheses and the keyword after them.

enum class FormKind : std::uint8_t { Module, Field, Other };

constexpr std::array<std::string_view, 12> FIELD_KEYWORDS = {
    "func", "type", "global", "memory", "table", "data", "elem", "import", "export", "start", "tag", "rec"};

bool is_keyword_char(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '.' || c == '_';
}

struct Opening {
  FormKind kind = FormKind::Other;
  std::size_t keyword_end = 0;  // end of the keyword, or just after "(" without one
};

Opening read_opening(std::string_view t, std::size_t open) {
  std::size_t pos = open + 1;
  while (pos < t.size() && (t[pos] == ' ' || t[pos] == '\t')) ++pos;
  std::size_t start = pos;
  while (pos < t.size() && is_keyword_char(t[pos])) ++pos;
  std::string_view keyword = t.substr(start, pos - start);
  if (keyword.empty()) return Opening{FormKind::Other, open + 1};
  if (keyword == "module") return Opening{FormKind::Module, pos};
  bool field = std::find(FIELD_KEYWORDS.begin(), FIELD_KEYWORDS.end(), keyword) != FIELD_KEYWORDS.end();
  return Opening{field ? FormKind::Field : FormKind::Other, pos};
}

// Walks the tokens of a text in order and tells, for each, whether it is the
// first token of its line and at which byte column it starts.
class TokenWalk {
 public:
  explicit TokenWalk(std::string_view text) : t_(text) {}

  bool next() {
    token_ = next_token(t_, pos_);
    if (token_.kind == TokenKind::End) return false;
    // Only white space lies between the previous token and this one.
    bool new_line = after_line_break(pos_, token_.start);
    line_leading_ = new_line || pos_ == 0;
    column_ = token_.start - line_start_;
    // Strings, quoted names and comments may hold line breaks.
    char first = t_[token_.start];
    if (token_.kind == TokenKind::Trivia || first == '"' || first == '$') after_line_break(token_.start, token_.end);
    pos_ = token_.end;
    return true;
  }

  const Token& token() const { return token_; }
  bool line_leading() const { return line_leading_; }
  std::uint32_t column() const { return static_cast<std::uint32_t>(column_); }

 private:
  // Moves the line start past the last line break ("\n" or "\r") between
  // `from` and `to`, if any, and tells whether there was one.
  bool after_line_break(std::size_t from, std::size_t to) {
    for (std::size_t i = to; i > from; --i) {
      if (t_[i - 1] == '\n' || t_[i - 1] == '\r') {
        line_start_ = i;
        return true;
      }
    }
    return false;
  }

  std::string_view t_;
  std::size_t pos_ = 0;
  std::size_t line_start_ = 0;
  std::size_t column_ = 0;
  bool line_leading_ = false;
  Token token_;
};

// Whether every ")" closes a "(" and every "(" is closed: the test every
// text takes, kept apart from the passes below so that it is quick.
bool parentheses_balance(std::string_view text) {
  std::size_t depth = 0;
  for (Token token = next_token(text, 0); token.kind != TokenKind::End; token = next_token(text, token.end)) {
    if (token.kind == TokenKind::Open) {
      ++depth;
    } else if (token.kind == TokenKind::Close) {
      if (depth == 0) return false;
      --depth;
    }
  }
  return depth == 0;
}

// ---------------------------------------------------------------------------
// First pass over an unbalanced text: for every place where a field or
// module may start, how deep the parentheses are there and how far they fall
// before the next such place. A field open at such a place is
// truly unclosed only when the depth never falls back to its own before the
// run of ")" that ends the module (which the field's missing ")" use up).

constexpr std::int64_t NO_DEPTH = std::numeric_limits<std::int64_t>::max();

struct Candidate {
  std::size_t pos = 0;
  // The lowest depth after any parenthesis from here to the next candidate,
  // or, for the last candidate of a module, to the run of ")" that ends it.
  std::int64_t lowest = NO_DEPTH;
  // The lowest depth from here to the end of the module (suffix minimum).
  std::int64_t lowest_to_end = NO_DEPTH;
  bool starts_module = false;
};

std::vector<Candidate> field_starts(std::string_view text) {
  std::vector<Candidate> candidates;
  std::int64_t depth = 0;
  // The depths of the current chunk (from the latest candidate) before the
  // current run of ")" with only comments between them, and within it.
  std::int64_t before_run = NO_DEPTH;
  std::int64_t in_run = NO_DEPTH;
  bool run = false;
  std::size_t last_close_end = 0;
  std::size_t last_code_end = 0;

  auto close_chunk = [&](bool module_ends) {
    if (candidates.empty()) return;
    bool trailing_run = run && last_code_end == last_close_end;
    candidates.back().lowest = module_ends && trailing_run ? before_run : std::min(before_run, in_run);
  };
  auto fold_run = [&] {
    before_run = std::min(before_run, in_run);
    in_run = NO_DEPTH;
    run = false;
  };

  TokenWalk walk(text);
  while (walk.next()) {
    const Token& token = walk.token();
    switch (token.kind) {
      case TokenKind::Open: {
        Opening opening = read_opening(text, token.start);
        bool module = opening.kind == FormKind::Module;
        if (module || (opening.kind == FormKind::Field && walk.line_leading())) {
          close_chunk(module);
          candidates.push_back(Candidate{token.start, NO_DEPTH, NO_DEPTH, module});
          before_run = NO_DEPTH;
          in_run = NO_DEPTH;
          run = false;
        }
        fold_run();
        ++depth;
        before_run = std::min(before_run, depth);
        last_code_end = token.end;
        break;
      }
      case TokenKind::Close:
        if (depth > 0) --depth;
        if (!run || last_code_end != last_close_end) fold_run();
        run = true;
        in_run = std::min(in_run, depth);
        last_close_end = token.end;
        last_code_end = token.end;
        break;
      case TokenKind::Code:
        last_code_end = token.end;
        break;
      default:
        break;
    }
  }
  close_chunk(true);

  // Suffix minima, each module on its own.
  std::int64_t lowest = NO_DEPTH;
  for (auto it = candidates.rbegin(); it != candidates.rend(); ++it) {
    lowest = std::min(lowest, it->lowest);
    it->lowest_to_end = lowest;
    if (it->starts_module) lowest = NO_DEPTH;
  }
  return candidates;
}

// ---------------------------------------------------------------------------
// Second pass: follow the parentheses with a stack, close a field where the
// next one starts at its indentation, and drop the ")" that would close the
// module before its last field.

// Deeper nesting than this is left to the parser as it is.
constexpr std::size_t MAX_NESTING = 10'000;

struct Open {
  std::size_t pos = 0;
  std::size_t keyword_end = 0;
  std::int64_t depth = 0;  // first-pass depth before it
  std::uint32_t column = 0;
  FormKind kind = FormKind::Other;
  std::size_t last_child = NOT_FOUND;  // "(" of its latest closed child
};

struct Break {
  // Everything to close, outermost first: the unclosed field (after its
  // module when a module ends here too), then what is open inside it.
  std::vector<Open> opens;
  std::size_t field = 0;     // index of the unclosed field in `opens`
  std::size_t code_end = 0;  // end of the last token before the next field
  std::size_t next_field = 0;
};

struct Plan {
  std::vector<Break> breaks;
  std::vector<std::size_t> strays;
  bool too_deep = false;
};

Plan plan_recovery(std::string_view text, const std::vector<Candidate>& candidates) {
  Plan plan;
  std::vector<Open> stack;
  std::size_t candidate = 0;
  std::int64_t depth = 0;
  std::size_t last_code_end = 0;
  // The ")" that closed a module, while nothing but comments followed it.
  std::optional<Open> closed_module;
  std::size_t closed_module_at = 0;

  TokenWalk walk(text);
  while (walk.next()) {
    const Token& token = walk.token();
    if (token.kind == TokenKind::Code) {
      last_code_end = token.end;
      closed_module.reset();
      continue;
    }
    if (token.kind == TokenKind::Close) {
      if (depth > 0) --depth;
      last_code_end = token.end;
      closed_module.reset();
      if (stack.empty()) {
        plan.strays.push_back(token.start);
        continue;
      }
      Open closed = stack.back();
      stack.pop_back();
      if (!stack.empty()) {
        stack.back().last_child = closed.pos;
      } else if (closed.kind == FormKind::Module) {
        closed_module = closed;
        closed_module_at = token.start;
      }
      continue;
    }
    if (token.kind != TokenKind::Open) continue;

    Opening opening = read_opening(text, token.start);
    Open open{token.start, opening.keyword_end, depth, walk.column(), opening.kind, NOT_FOUND};
    bool is_candidate = candidate < candidates.size() && candidates[candidate].pos == token.start;
    const Candidate* here = is_candidate ? &candidates[candidate++] : nullptr;

    if (closed_module && opening.kind == FormKind::Field) {
      // A field after the module's ")": that ")" came too early.
      plan.strays.push_back(closed_module_at);
      stack.push_back(*closed_module);
    }
    closed_module.reset();

    bool module_level = !stack.empty() && stack.front().kind == FormKind::Module;
    std::size_t level = module_level ? 1 : 0;
    if (opening.kind == FormKind::Module && module_level) {
      // Modules do not nest: whatever is open ends here.
      plan.breaks.push_back(Break{stack, stack.size() > 1 ? 1u : 0u, last_code_end, token.start});
      stack.clear();
    } else if (here && opening.kind == FormKind::Field && stack.size() > level) {
      const Open& field = stack[level];
      bool sibling = walk.column() <= field.column;
      bool closes_later = here->lowest_to_end <= field.depth;
      if (sibling && !closes_later) {
        plan.breaks.push_back(Break{{stack.begin() + static_cast<std::ptrdiff_t>(level), stack.end()}, 0,
                                    last_code_end, token.start});
        stack.resize(level);
      }
    }
    stack.push_back(open);
    if (stack.size() > MAX_NESTING) {
      plan.too_deep = true;
      return plan;
    }
    ++depth;
    last_code_end = token.end;
  }
  return plan;
}

// ---------------------------------------------------------------------------
// Patches.

bool is_line_break(char c) { return c == '\n' || c == '\r'; }

// Blanks with the same UTF-16 width: ASCII bytes become spaces, a two- or
// three-byte character U+00A0 or U+200B, a four-byte one two U+00A0; line
// breaks stay.
void blank(std::string& bytes, std::size_t from, std::size_t to) {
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
    std::string_view with = length == 2 ? NBSP : length == 3 ? ZWSP : std::string_view("\xC2\xA0\xC2\xA0");
    bytes.replace(pos, length, with);
    pos += length;
  }
}

// The spaces and tabs between the last token of a field and the next field,
// outside comments: where missing ")" can go without moving anything.
std::vector<std::size_t> room_between(std::string_view text, std::size_t from, std::size_t to) {
  std::vector<std::size_t> room;
  std::size_t pos = from;
  while (pos < to) {
    Token token = next_token(text, pos);
    for (std::size_t i = pos; i < std::min(token.start, to); ++i)
      if (text[i] == ' ' || text[i] == '\t') room.push_back(i);
    if (token.kind == TokenKind::End || token.start >= to) break;
    pos = token.end;
  }
  return room;
}

bool closer_fits(char c) { return static_cast<unsigned char>(c) < 0x80 && !is_line_break(c); }

// The patch that blanks the bytes from `cut` (when given) to the field's last
// token and writes `closers` ")": on the first ASCII bytes of the blanked
// ones, then on the blanks before the next field. None when they do not fit.
std::optional<TextPatch> closing_patch(std::string_view text, const Break& b, std::size_t cut, std::size_t closers,
                                       const std::vector<std::size_t>& room) {
  std::vector<std::size_t> slots;
  if (cut != NOT_FOUND)
    for (std::size_t i = cut; i < b.code_end && slots.size() < closers; ++i)
      if (closer_fits(text[i])) slots.push_back(i);
  for (std::size_t i = 0; i < room.size() && slots.size() < closers; ++i) slots.push_back(room[i]);
  if (slots.size() < closers) return std::nullopt;
  if (cut == NOT_FOUND && slots.empty()) return std::nullopt;

  std::size_t start = cut != NOT_FOUND ? cut : slots.front();
  std::size_t end = cut != NOT_FOUND ? b.code_end : start;
  if (!slots.empty()) end = std::max(end, slots.back() + 1);
  std::string bytes(text.substr(start, end - start));
  if (cut != NOT_FOUND) blank(bytes, 0, b.code_end - start);
  for (std::size_t slot : slots) bytes[slot - start] = ')';
  return TextPatch{static_cast<std::uint32_t>(start), std::move(bytes)};
}

// The end of a field's keyword and of the name after it, if any.
std::size_t header_end(std::string_view text, const Open& field) {
  Token next = next_token(text, field.keyword_end);
  if (next.kind == TokenKind::Code && text[next.start] == '$') return next.end;
  return field.keyword_end;
}

// The patch that closes one unclosed field before the next field starts, cut
// at `level` or, where that does not fit, at the next level:
// - Expressions: what is open inside the field is cut away, and the field is
//   closed after its last complete expression; when only the field itself
//   is open, its ")" go into the blanks before the next field, or, with too
//   few blanks, its last child is cut away;
// - Header: only the keyword and name are kept;
// - Whole: the field is blanked.
// Cut bytes become blanks; a module that ends there is closed too.
std::pair<TextPatch, FieldCut> close_field(std::string_view text, const Break& b, FieldCut level) {
  std::vector<std::size_t> room = room_between(text, b.code_end, b.next_field);
  const Open& field = b.opens[b.field];
  const std::size_t kept = b.field + 1;  // the field and the module around it
  if (level == FieldCut::Expressions) {
    if (b.opens.size() > kept) {
      if (auto patch = closing_patch(text, b, b.opens[kept].pos, kept, room)) return {*patch, level};
    } else {
      if (auto patch = closing_patch(text, b, NOT_FOUND, kept, room)) return {*patch, level};
      if (field.last_child != NOT_FOUND)
        if (auto patch = closing_patch(text, b, field.last_child, kept, room)) return {*patch, level};
    }
    level = FieldCut::Header;
  }
  if (level == FieldCut::Header) {
    std::size_t end = header_end(text, field);
    if (end < b.code_end)
      if (auto patch = closing_patch(text, b, end, kept, room)) return {*patch, level};
  }
  // The field's "(" takes the module's ")" when there is one.
  return {*closing_patch(text, b, field.pos, b.field, room), FieldCut::Whole};
}

}  // namespace

FieldRecovery recover_fields(std::string_view text, std::span<const FieldCut> cuts) {
  FieldRecovery recovery;
  if (text.size() > std::numeric_limits<std::uint32_t>::max()) return recovery;
  if (parentheses_balance(text)) return recovery;
  Plan plan = plan_recovery(text, field_starts(text));
  if (plan.too_deep || (plan.breaks.empty() && plan.strays.empty())) return recovery;

  for (std::size_t i = 0; i < plan.breaks.size(); ++i) {
    const Break& b = plan.breaks[i];
    const Open& innermost = b.opens.back();
    auto [patch, cut] = close_field(text, b, i < cuts.size() ? cuts[i] : FieldCut::Expressions);
    recovery.unclosed.push_back(UnclosedField{static_cast<std::uint32_t>(b.opens[b.field].pos),
                                              static_cast<std::uint32_t>(b.next_field),
                                              static_cast<std::uint32_t>(innermost.pos),
                                              static_cast<std::uint32_t>(innermost.keyword_end), cut});
    recovery.patches.push_back(std::move(patch));
  }
  std::sort(plan.strays.begin(), plan.strays.end());
  for (std::size_t i = 0; i < plan.strays.size();) {
    // A run of stray ")" with only blanks between them is one patch.
    std::size_t first = plan.strays[i];
    std::size_t last = first;
    while (++i < plan.strays.size() &&
           text.substr(last + 1, plan.strays[i] - last - 1).find_first_not_of(" \t\n\r") == std::string_view::npos)
      last = plan.strays[i];
    std::string bytes(text.substr(first, last + 1 - first));
    std::replace(bytes.begin(), bytes.end(), ')', ' ');
    recovery.stray_closers.push_back(ByteSpan{static_cast<std::uint32_t>(first), static_cast<std::uint32_t>(last + 1)});
    recovery.patches.push_back(TextPatch{static_cast<std::uint32_t>(first), std::move(bytes)});
  }
  std::sort(recovery.patches.begin(), recovery.patches.end(),
            [](const TextPatch& a, const TextPatch& b) { return a.start < b.start; });
  return recovery;
}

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
  auto shifted = [&](std::uint32_t pos) { return pos - old_end + edit.new_end_byte; };

  std::vector<TextPatch> patches;
  for (TextPatch& patch : recovery.patches) {
    std::uint32_t end = patch.start + static_cast<std::uint32_t>(patch.bytes.size());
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
  recovery.patches = std::move(patches);
  // What the edited text leaves open is for the next parse to find.
  recovery.unclosed.clear();
  recovery.stray_closers.clear();
}

}  // namespace quarnel
