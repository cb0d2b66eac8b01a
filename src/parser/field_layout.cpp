#include "parser/field_layout.h"

#include <algorithm>
#include <array>
#include <limits>
#include <optional>
#include <span>

#include "parser/recovery_tokens.h"

namespace quarnel {
namespace {

// ---------------------------------------------------------------------------
// Opening parentheses and the keyword after them.

// A command of a test script beside the modules (register, an action, an
// assertion) is no field: like a module, it ends the module open where it
// begins, and an open command where it starts a line left of it.
enum class FormKind : std::uint8_t { Module, Field, Command, Other };

constexpr std::array<std::string_view, 12> FIELD_KEYWORDS = {
    "func", "type", "global", "memory", "table", "data", "elem", "import", "export", "start", "tag", "rec"};

// The commands that stand only beside modules; an action ("invoke", "get")
// also stands inside an assertion.
bool is_top_command(std::string_view keyword) { return keyword.starts_with("assert_") || keyword == "register"; }
bool is_action(std::string_view keyword) { return keyword == "invoke" || keyword == "get"; }

bool is_module_head_word(std::string_view word) {
  return word.starts_with('$') || word.starts_with('"') || word == "definition" || word == "instance" ||
         word == "binary" || word == "quote";
}

bool is_keyword_char(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '.' || c == '_';
}

struct Opening {
  FormKind kind = FormKind::Other;
  std::string_view keyword;
  std::size_t keyword_end = 0;  // end of the keyword, or just after "(" without one
};

Opening read_opening(std::string_view t, std::size_t open) {
  std::size_t end = 0;
  const std::string_view keyword = keyword_after(t, open, &end);
  if (keyword.empty()) return Opening{FormKind::Other, keyword, end};
  if (keyword == "module") return Opening{FormKind::Module, keyword, end};
  if (is_top_command(keyword) || is_action(keyword)) return Opening{FormKind::Command, keyword, end};
  bool field = std::find(FIELD_KEYWORDS.begin(), FIELD_KEYWORDS.end(), keyword) != FIELD_KEYWORDS.end();
  return Opening{field ? FormKind::Field : FormKind::Other, keyword, end};
}

// The forms inside which a field keyword may open a form of its own: a
// function type in a type definition or an import, a type use, inline
// imports and exports, the descriptions of imports and exports, a data
// segment's memory, an element segment's table, a table's elements and a
// memory's data.
bool may_nest(std::string_view keyword, std::string_view parent) {
  auto any = [&](std::initializer_list<std::string_view> parents) {
    return std::find(parents.begin(), parents.end(), parent) != parents.end();
  };
  if (keyword == "func") return any({"type", "sub", "import", "export"});
  if (keyword == "type")
    return any({"func", "tag", "rec", "call_indirect", "return_call_indirect", "block", "loop", "if", "try",
                "try_table"});
  if (keyword == "global" || keyword == "tag") return any({"import", "export"});
  if (keyword == "memory") return any({"import", "export", "data"});
  if (keyword == "table") return any({"import", "export", "elem"});
  if (keyword == "data") return parent == "memory";
  if (keyword == "elem") return parent == "table";
  if (keyword == "import" || keyword == "export") return any({"func", "global", "table", "memory", "tag"});
  return false;  // start, rec
}

bool is_blank(char c) { return c == ' ' || c == '\t'; }

// Indentation is compared in columns as terminals and editors show them: a
// tab moves to the next multiple of TAB_WIDTH, a character (of however many
// bytes) takes one column.
constexpr std::uint32_t TAB_WIDTH = 8;

std::uint32_t advance_column(std::uint32_t column, char c) {
  if (c == '\t') return (column / TAB_WIDTH + 1) * TAB_WIDTH;
  // UTF-8 continuation bytes add nothing to their character's column.
  return (static_cast<unsigned char>(c) & 0xC0) == 0x80 ? column : column + 1;
}

// The column of `offset` on the line that starts at `line_start`.
std::uint32_t column_of(std::string_view text, std::size_t line_start, std::size_t offset) {
  std::uint32_t column = 0;
  for (std::size_t i = line_start; i < offset; ++i) column = advance_column(column, text[i]);
  return column;
}

// Walks the tokens of a text in order and tells, for each, whether it is the
// first token of its line, at which column it starts, and at which column
// its line's first token starts.
class TokenWalk {
 public:
  TokenWalk(std::string_view text, std::size_t from) : t_(text), pos_(from) {
    line_start_ = from;
    while (line_start_ > 0 && t_[line_start_ - 1] != '\n' && t_[line_start_ - 1] != '\r') --line_start_;
    std::size_t first = line_start_;
    while (first < from && is_blank(t_[first])) ++first;
    leading_ = first == from;
    indent_ = column_at(first);
  }

  bool next() {
    token_ = next_token(t_, pos_);
    if (token_.kind == TokenKind::End) return false;
    // Only white space lies between the previous token and this one.
    const bool new_line = after_line_break(pos_, token_.start);
    line_leading_ = new_line || leading_;
    leading_ = false;
    column_ = column_at(token_.start);
    token_line_start_ = line_start_;
    if (line_leading_) indent_ = column_;
    // Strings, quoted names and comments may hold line breaks.
    char first = t_[token_.start];
    if (token_.kind == TokenKind::Trivia || first == '"' || first == '$') after_line_break(token_.start, token_.end);
    pos_ = token_.end;
    return true;
  }

  const Token& token() const { return token_; }
  bool line_leading() const { return line_leading_; }
  std::uint32_t column() const { return column_; }
  // The column of the first token of the token's line, and where that line starts.
  std::uint32_t indent() const { return indent_; }
  std::size_t line_start() const { return token_line_start_; }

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

  // The column of `offset` on the current line, counted on from the last
  // offset asked of the same line.
  std::uint32_t column_at(std::size_t offset) {
    if (counted_line_ != line_start_ || counted_to_ > offset) {
      counted_line_ = counted_to_ = line_start_;
      counted_column_ = 0;
    }
    for (; counted_to_ < offset; ++counted_to_) counted_column_ = advance_column(counted_column_, t_[counted_to_]);
    return counted_column_;
  }

  std::string_view t_;
  std::size_t pos_ = 0;
  std::size_t line_start_ = 0;
  std::size_t token_line_start_ = 0;
  std::uint32_t column_ = 0;
  std::uint32_t indent_ = 0;
  bool leading_ = false;
  bool line_leading_ = false;
  Token token_;
  // Where column_at last counted to, on which line, and the column there.
  std::size_t counted_line_ = 0;
  std::size_t counted_to_ = 0;
  std::uint32_t counted_column_ = 0;
};

constexpr std::int64_t NO_DEPTH = std::numeric_limits<std::int64_t>::max();

// ---------------------------------------------------------------------------
// First pass over an unbalanced text: for every line that starts a field or
// a module, how deep the parentheses are there and how far they fall before
// the next such line. A field open at such a line is truly unclosed only
// when the depth never falls back to its own before the run of ")" that ends
// the module (which the field's missing ")" use up).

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

  TokenWalk walk(text, 0);
  while (walk.next()) {
    const Token& token = walk.token();
    switch (token.kind) {
      case TokenKind::Open: {
        Opening opening = read_opening(text, token.start);
        bool module = opening.kind == FormKind::Module ||
                      (opening.kind == FormKind::Command && is_top_command(opening.keyword) && walk.line_leading());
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
// Second pass: follow the parentheses with a stack, note every field, end an
// unclosed field where the next one starts, and drop the ")" that would close
// the module before its last field.

// Deeper nesting than this is left to the parser as it is.
constexpr std::size_t MAX_NESTING = 10'000;

struct Frame {
  std::size_t pos = 0;
  std::size_t keyword_end = 0;
  std::int64_t depth = 0;  // first-pass depth before it
  std::uint32_t column = 0;
  FormKind kind = FormKind::Other;
  std::string_view keyword;
};

OpenForm open_form(std::size_t pos, std::size_t keyword_end) {
  return OpenForm{static_cast<std::uint32_t>(pos), static_cast<std::uint32_t>(keyword_end)};
}

OpenForm open_form(const Frame& frame) { return open_form(frame.pos, frame.keyword_end); }

std::uint32_t u32(std::size_t offset) { return static_cast<std::uint32_t>(offset); }

class LayoutWalk {
 public:
  LayoutWalk(std::string_view text, bool balanced) : text_(text), balanced_(balanced) {
    if (!balanced) candidates_ = field_starts(text);
  }

  FieldLayout run() {
    TokenWalk walk(text_, 0);
    while (walk.next()) {
      if (!step(walk)) {
        layout_ = FieldLayout{};
        layout_.too_deep = true;
        return std::move(layout_);
      }
    }
    finish();
    std::sort(layout_.strays.begin(), layout_.strays.end(),
              [](const ByteSpan& a, const ByteSpan& b) { return a.start < b.start; });
    return std::move(layout_);
  }

 private:
  std::size_t level() const { return !stack_.empty() && stack_.front().kind == FormKind::Module ? 1 : 0; }

  LayoutModule& module() { return layout_.modules.back(); }

  void stray(std::size_t start, std::size_t end) { layout_.strays.push_back(ByteSpan{u32(start), u32(end)}); }

  bool step(const TokenWalk& walk) {
    const Token& token = walk.token();
    switch (token.kind) {
      case TokenKind::Code:
        code(token);
        break;
      case TokenKind::Close:
        close(token);
        break;
      case TokenKind::Open:
        return open(walk);
      default:
        break;
    }
    return true;
  }

  void code(const Token& token) {
    const bool keyword = !stack_.empty() && token.start < stack_.back().keyword_end;
    // The words of a module's head, before its first form: its name, a
    // definition's or instance's words, a binary or quoted module's strings.
    const bool head_of_module = stack_.size() == 1 && stack_.front().kind == FormKind::Module &&
                                after_module_keyword_ &&
                                is_module_head_word(text_.substr(token.start, token.end - token.start));
    if (keyword) return;
    if (stack_.size() == level() && !head_of_module) stray(token.start, token.end);
    after_module_keyword_ = head_of_module;
    last_code_end_ = token.end;
    closed_module_.reset();
  }

  void close(const Token& token) {
    after_module_keyword_ = false;
    if (depth_ > 0) --depth_;
    last_code_end_ = token.end;
    closed_module_.reset();
    if (stack_.empty()) {
      stray(token.start, token.end);
      return;
    }
    Frame closed = stack_.back();
    stack_.pop_back();
    if (closed.kind == FormKind::Module && stack_.empty()) {
      closed_module_ = closed;
      closed_module_at_ = token.start;
      module().end = u32(token.end);
      module().closed = true;
    } else if (stack_.size() == level()) {
      // A field closed as it stands.
      LayoutField field;
      field.start = u32(closed.pos);
      field.keyword_end = u32(closed.keyword_end);
      field.end = field.limit = u32(token.end);
      field.outermost_open = open_form(closed);
      module().fields.push_back(std::move(field));
      if (!module().wrapped) module().end = u32(token.end);
    }
  }

  bool open(const TokenWalk& walk) {
    const Token& token = walk.token();
    after_module_keyword_ = false;
    const Opening opening = read_opening(text_, token.start);
    Frame frame{token.start, opening.keyword_end, depth_, walk.column(), opening.kind, opening.keyword};
    const bool is_candidate = candidate_ < candidates_.size() && candidates_[candidate_].pos == token.start;
    const Candidate* here = is_candidate ? &candidates_[candidate_++] : nullptr;

    if (closed_module_ && opening.kind == FormKind::Field) {
      // A field after the module's ")": that ")" came too early.
      stray(closed_module_at_, closed_module_at_ + 1);
      stack_.push_back(*closed_module_);
      module().closed = false;
    }
    closed_module_.reset();

    const std::size_t lvl = level();
    if (opening.kind == FormKind::Module && lvl == 1) {
      // Modules do not nest: whatever is open ends here.
      break_at(0, token.start);
    } else if (opening.kind == FormKind::Command && lvl == 1) {
      // A script's command ends the module open before it.
      break_at(0, token.start);
    } else if ((opening.kind == FormKind::Command || opening.kind == FormKind::Module) && !stack_.empty() &&
               stack_.front().kind == FormKind::Command && walk.line_leading() &&
               walk.column() <= stack_.front().column) {
      // A command or module that starts a line left of an open command is
      // not its own (an action or a module on a line further right is the
      // assertion's, and so is a command on the assertion's own line).
      break_at(0, token.start);
    } else if (!balanced_ && opening.kind == FormKind::Field && stack_.size() > lvl &&
               stack_.front().kind != FormKind::Command) {
      // (The fields of a command's module are the command's.)
      const Frame& field = stack_[lvl];
      const bool nested = may_nest(opening.keyword, stack_.back().keyword);
      const bool sibling = here && walk.column() <= field.column && here->lowest_to_end > field.depth;
      if (!nested || sibling) break_at(lvl, token.start);
    }

    if (stack_.empty() && opening.kind == FormKind::Module) {
      LayoutModule module;
      module.start = u32(token.start);
      module.keyword_end = u32(opening.keyword_end);
      module.end = u32(text_.size());
      module.closed = false;
      layout_.modules.push_back(std::move(module));
      after_module_keyword_ = true;
    } else if (stack_.empty() && (layout_.modules.empty() || layout_.modules.back().wrapped)) {
      // Fields at the top make a module of their own.
      LayoutModule module;
      module.start = module.keyword_end = u32(token.start);
      module.wrapped = false;
      layout_.modules.push_back(std::move(module));
    }
    stack_.push_back(frame);
    if (stack_.size() > MAX_NESTING) return false;
    ++depth_;
    last_code_end_ = token.end;
    return true;
  }

  // Ends what is open from stack position `from` on before `next`: an
  // unclosed field (when one is open), and the module when `from` is 0.
  void break_at(std::size_t from, std::size_t next) {
    const std::size_t lvl = level();
    const bool module_ends = from == 0 && lvl == 1;
    if (stack_.size() > lvl) {
      ClosePoint point{u32(last_code_end_), u32(next), {}};
      for (std::size_t i = from; i < stack_.size(); ++i) point.forms.push_back(open_form(stack_[i]));
      const Frame& field = stack_[lvl];
      LayoutField unclosed;
      unclosed.start = u32(field.pos);
      unclosed.keyword_end = u32(field.keyword_end);
      unclosed.end = u32(last_code_end_);
      unclosed.limit = u32(next);
      unclosed.outermost_open = open_form(stack_.size() > lvl + 1 ? stack_[lvl + 1] : field);
      unclosed.closes.push_back(std::move(point));
      module().fields.push_back(std::move(unclosed));
    } else if (module_ends) {
      module().close = ClosePoint{u32(last_code_end_), u32(next), {open_form(stack_.front())}};
    }
    if (module_ends) {
      module().end = u32(last_code_end_);
      module().closed = false;
    }
    stack_.resize(from);
  }

  void finish() {
    closed_module_.reset();
    const std::size_t lvl = level();
    if (stack_.size() > lvl) {
      // A field open at the text's end.
      const Frame& field = stack_[lvl];
      ClosePoint point{u32(last_code_end_), u32(text_.size()), {}};
      for (std::size_t i = lvl; i < stack_.size(); ++i) point.forms.push_back(open_form(stack_[i]));
      LayoutField unclosed;
      unclosed.start = u32(field.pos);
      unclosed.keyword_end = u32(field.keyword_end);
      unclosed.end = u32(last_code_end_);
      unclosed.limit = u32(text_.size());
      unclosed.outermost_open = open_form(stack_.size() > lvl + 1 ? stack_[lvl + 1] : field);
      unclosed.closes.push_back(std::move(point));
      module().fields.push_back(std::move(unclosed));
    }
    if (!layout_.modules.empty()) {
      LayoutModule& last = module();
      if (lvl == 1) {
        last.closed = false;
        last.open_at_end = true;
        last.end = u32(last_code_end_);
      } else if (!last.wrapped) {
        last.end = last.fields.empty() ? last.start : last.fields.back().limit;
      }
    }
    stack_.clear();
  }

  std::string_view text_;
  bool balanced_;
  std::vector<Candidate> candidates_;
  std::size_t candidate_ = 0;
  FieldLayout layout_;
  std::vector<Frame> stack_;
  std::int64_t depth_ = 0;
  std::size_t last_code_end_ = 0;
  bool after_module_keyword_ = false;
  // The module that a ")" closed, while nothing but comments followed it.
  std::optional<Frame> closed_module_;
  std::size_t closed_module_at_ = 0;
};

// ---------------------------------------------------------------------------
// Third pass, over each unclosed field from its "(" to its limit: forms end
// where a line starts at their indentation (or, for a line that starts with
// ")", at a smaller one).

struct Indented {
  OpenForm form;
  std::uint32_t indent = 0;  // the column of its line's first token
};

struct IndentedEnds {
  std::vector<ClosePoint> closes;
  std::optional<std::uint32_t> field_end;  // past the ")" that closes the field, if one does
  std::vector<ByteSpan> closers_after;     // the ")" after it
};

// The ends of the forms of the field at `start` read by their indentation;
// none when a token other than ")" would follow the field's end before
// `limit`.
std::optional<IndentedEnds> indented_ends(std::string_view text, std::uint32_t start, std::uint32_t limit) {
  IndentedEnds ends;
  std::vector<Indented> stack;
  std::size_t last_end = start;
  TokenWalk walk(text, start);
  while (walk.next() && walk.token().start < limit) {
    const Token& token = walk.token();
    if (token.kind == TokenKind::Trivia) continue;
    if (ends.field_end) {
      if (token.kind != TokenKind::Close) return std::nullopt;
      ends.closers_after.push_back(ByteSpan{u32(token.start), u32(token.end)});
      continue;
    }
    if (walk.line_leading() && !stack.empty()) {
      const std::uint32_t column = walk.column();
      const bool closer = token.kind == TokenKind::Close;
      std::size_t keep = stack.size();
      while (keep > 0 && (closer ? stack[keep - 1].indent > column : stack[keep - 1].indent >= column)) --keep;
      // A line at the field's own indentation that starts no field is its
      // body written flush with it (as an editor that keeps the previous
      // line's indentation writes it), where indentation tells nothing:
      // it ends no form.
      if (keep == 0 && !closer && stack.front().indent == column && token.kind == TokenKind::Open &&
          read_opening(text, token.start).kind == FormKind::Other)
        keep = stack.size();
      if (keep == 0 && !closer) return std::nullopt;  // a form beside the field, inside its limit
      if (keep < stack.size()) {
        ClosePoint point{u32(last_end), u32(token.start), {}};
        for (std::size_t i = keep; i < stack.size(); ++i) point.forms.push_back(stack[i].form);
        ends.closes.push_back(std::move(point));
        stack.resize(keep);
        if (keep == 0) {
          ends.field_end = u32(last_end);
          ends.closers_after.push_back(ByteSpan{u32(token.start), u32(token.end)});
          continue;
        }
      }
    }
    if (token.kind == TokenKind::Open) {
      stack.push_back(Indented{open_form(token.start, read_opening(text, token.start).keyword_end), walk.indent()});
    } else if (token.kind == TokenKind::Close) {
      if (stack.empty()) return std::nullopt;
      stack.pop_back();
      if (stack.empty()) ends.field_end = u32(token.end);
    }
    last_end = token.end;
  }
  if (!ends.field_end) {
    ClosePoint point{u32(last_end), limit, {}};
    for (const Indented& form : stack) point.forms.push_back(form.form);
    ends.closes.push_back(std::move(point));
  }
  return ends;
}

// The column of the first token on the line of `offset`, and whether only
// blanks stand before `offset` on its line.
std::pair<std::uint32_t, bool> line_indent(std::string_view text, std::size_t offset) {
  std::size_t start = offset;
  while (start > 0 && text[start - 1] != '\n' && text[start - 1] != '\r') --start;
  std::size_t first = start;
  while (first < offset && is_blank(text[first])) ++first;
  return {column_of(text, start, first), first == offset};
}

// A module open at the text's end whose text ends with ")": that ")" is the
// module's, typed after the last field while that is still being typed,
// when the field stays open even with it, when it starts a line left of the
// field's, or when the field, closed by a plain count at that ")", holds a
// form that a line at its indentation ends (a form typed among its
// siblings, the field's own ")" then the one before).
void close_module_at_last_closer(std::string_view text, LayoutModule& module) {
  if (!module.open_at_end || module.fields.empty() || module.end == 0 || text[module.end - 1] != ')') return;
  LayoutField& last = module.fields.back();
  const std::uint32_t closer = module.end - 1;
  if (closer <= last.start) return;
  const bool holds_it = last.unclosed() && last.closes.size() == 1 && last.limit >= module.end &&
                        last.closes.front().forms.front().start == last.start;
  const bool closed_at_it = !last.unclosed() && last.end == module.end;
  const auto [closer_column, closer_leads] = line_indent(text, closer);
  const bool left_of_it = closed_at_it && closer_leads && closer_column < line_indent(text, last.start).first;
  if (!holds_it && !closed_at_it) return;
  std::optional<IndentedEnds> ends = indented_ends(text, last.start, closer);
  if (!ends) return;
  if (ends->field_end) {
    // Closed by its own ")" once a form inside has ended at a line.
    if (holds_it || left_of_it || !ends->closers_after.empty() || ends->closes.empty()) return;
    last.end = *ends->field_end;
    last.outermost_open = ends->closes.front().forms.front();
  } else {
    if (!holds_it && !left_of_it) return;
    last.end = ends->closes.back().at;
    const std::vector<OpenForm>& forms = ends->closes.back().forms;
    last.outermost_open = forms.size() > 1 ? forms[1] : forms.front();
  }
  last.closes = std::move(ends->closes);
  last.limit = closer;
  module.closed = true;
  module.open_at_end = false;
  module.end = closer + 1;
}

// Reads every unclosed field of a module by its indentation where that
// leaves nothing beside it; the ")" that follow a field closed that way
// close the module when it ends at the text's end, and are stray otherwise.
void read_by_indentation(std::string_view text, LayoutModule& module, std::vector<ByteSpan>& strays) {
  close_module_at_last_closer(text, module);
  for (std::size_t i = 0; i < module.fields.size(); ++i) {
    LayoutField& field = module.fields[i];
    if (!field.unclosed() || field.closes.size() != 1) continue;
    // A module ended by another "(module" needs its ")" after this field's.
    if (field.closes.front().forms.front().start != field.start) continue;
    std::optional<IndentedEnds> ends = indented_ends(text, field.start, field.limit);
    if (!ends) continue;
    field.closes = std::move(ends->closes);
    if (ends->field_end) field.end = *ends->field_end;
    else field.end = field.closes.back().at;
    std::size_t stray_from = 0;
    const bool last_at_text_end = i + 1 == module.fields.size() && field.limit == text.size();
    if (last_at_text_end && module.open_at_end && !ends->closers_after.empty()) {
      module.closed = true;
      module.open_at_end = false;
      module.end = ends->closers_after.front().end;
      stray_from = 1;
    }
    for (std::size_t j = stray_from; j < ends->closers_after.size(); ++j) strays.push_back(ends->closers_after[j]);
  }
}

}  // namespace

bool is_field_keyword(std::string_view keyword) {
  return std::find(FIELD_KEYWORDS.begin(), FIELD_KEYWORDS.end(), keyword) != FIELD_KEYWORDS.end();
}

std::string_view keyword_after(std::string_view text, std::size_t open, std::size_t* end) {
  if (end) *end = open + 1;
  Token token = next_token(text, open + 1);
  while (token.kind == TokenKind::Trivia) token = next_token(text, token.end);
  if (token.kind != TokenKind::Code || token.end <= token.start) return {};
  const std::string_view word = text.substr(token.start, token.end - token.start);
  if (!std::all_of(word.begin(), word.end(), is_keyword_char)) return {};
  if (end) *end = token.end;
  return word;
}

FieldLayout read_field_layout(std::string_view text, bool balanced) {
  FieldLayout layout;
  if (text.size() > std::numeric_limits<std::uint32_t>::max()) {
    layout.too_deep = true;
    return layout;
  }
  layout = LayoutWalk(text, balanced).run();
  if (layout.too_deep || balanced) return layout;
  for (LayoutModule& module : layout.modules) read_by_indentation(text, module, layout.strays);
  std::sort(layout.strays.begin(), layout.strays.end(),
            [](const ByteSpan& a, const ByteSpan& b) { return a.start < b.start; });
  return layout;
}

const LayoutField* field_at(const FieldLayout& layout, std::uint32_t offset) {
  for (const LayoutModule& module : layout.modules) {
    auto after = std::upper_bound(module.fields.begin(), module.fields.end(), offset,
                                  [](std::uint32_t at, const LayoutField& field) { return at < field.start; });
    if (after == module.fields.begin()) continue;
    const LayoutField& field = *std::prev(after);
    if (offset < std::max(field.end, field.limit)) return &field;
  }
  return nullptr;
}

}  // namespace quarnel
