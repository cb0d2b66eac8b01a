#pragma once

// Random edits of a WAT module text of the kinds an editor's user makes: in
// a function body, in a function's header or another field, in a function's
// local declarations and parameter names, inside a comment, whole fields
// inserted and deleted, text broken and later repaired, and edits of white
// space and comments only. The generator reads nothing but the text: it
// finds the module's fields by their parentheses (strings and comments
// skipped), so it works on broken text too. Every edit lies on character
// boundaries. The same seed and texts give the same edits.

#include <algorithm>
#include <array>
#include <cctype>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace quarnel::incremental {

enum class EditKind { Body, Header, InsertField, DeleteField, Break, Repair, Blank, Locals, Comment };

inline std::string_view edit_kind_name(EditKind kind) {
  static constexpr std::array<std::string_view, 9> NAMES = {"body",  "header", "insert-field", "delete-field",
                                                            "break", "repair", "blank",        "locals",
                                                            "comment"};
  return NAMES[static_cast<std::size_t>(kind)];
}

// Replace the bytes [start, end) of the text with `text`.
struct TextEdit {
  std::size_t start = 0;
  std::size_t end = 0;
  std::string text;
  EditKind kind = EditKind::Blank;
};

// A parenthesised form at depth 1 of the module (or at depth 0 when the text
// has no module form): its span, its keyword and, for a function, where its
// body begins (after its name, exports, imports, type use, parameters,
// results and locals).
struct FieldSpan {
  std::size_t start = 0;
  std::size_t end = 0;  // after its ")"; the text's end when it is not closed
  std::string_view keyword;
  std::size_t body = 0;
};

// The fields of the first module form of the text (or the top-level forms).
inline std::vector<FieldSpan> scan_fields(std::string_view text) {
  std::vector<FieldSpan> fields;
  int depth = 0;
  int field_depth = 1;  // lowered to 0 when the first form is no module
  std::optional<FieldSpan> open;
  bool in_header = false;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (c == ';' && i + 1 < text.size() && text[i + 1] == ';') {
      while (i < text.size() && text[i] != '\n') ++i;
    } else if (c == '(' && i + 1 < text.size() && text[i + 1] == ';') {
      int nested = 1;
      for (i += 2; i + 1 < text.size() && nested > 0; ++i) {
        if (text[i] == '(' && text[i + 1] == ';') ++nested, ++i;
        else if (text[i] == ';' && text[i + 1] == ')') --nested, ++i;
      }
    } else if (c == '"') {
      for (++i; i < text.size() && text[i] != '"'; ++i)
        if (text[i] == '\\') ++i;
    } else if (c == '(') {
      std::size_t k = i + 1;
      while (k < text.size() && (std::isalnum(static_cast<unsigned char>(text[k])) || text[k] == '_' || text[k] == '.'))
        ++k;
      const std::string_view keyword = text.substr(i + 1, k - i - 1);
      if (depth == 0 && fields.empty() && !open && keyword != "module") field_depth = 0;
      if (depth == field_depth) {
        open = FieldSpan{i, text.size(), keyword, text.size()};
        in_header = keyword == "func";
      } else if (open && in_header && depth == field_depth + 1) {
        static constexpr std::array<std::string_view, 6> HEADER = {"export", "import", "type",
                                                                   "param",  "result", "local"};
        if (std::find(HEADER.begin(), HEADER.end(), keyword) == HEADER.end()) {
          open->body = i;
          in_header = false;
        }
      }
      ++depth;
    } else if (c == ')') {
      if (depth > 0) --depth;
      if (open && depth == field_depth) {
        open->end = i + 1;
        if (open->body > open->end) open->body = i;  // an empty body
        fields.push_back(*open);
        open.reset();
      }
    } else if (open && in_header && depth == field_depth + 1 && !std::isspace(static_cast<unsigned char>(c)) &&
               i > open->start + 1 + open->keyword.size()) {
      // A plain instruction after the header: the body starts here, unless
      // this is the function's own name.
      std::size_t word = i;
      while (word > open->start && !std::isspace(static_cast<unsigned char>(text[word - 1]))) --word;
      if (text[word] != '$') {
        open->body = word;
        in_header = false;
      }
    }
  }
  if (open) fields.push_back(*open);
  return fields;
}

// The offset after the ")" that closes the "(" at `open` (strings and
// comments not skipped: an approximation is enough for random edits), or the
// text's end.
inline std::size_t closing(std::string_view text, std::size_t open) {
  int depth = 0;
  for (std::size_t i = open; i < text.size(); ++i) {
    if (text[i] == '(') ++depth;
    if (text[i] == ')' && --depth == 0) return i + 1;
  }
  return text.size();
}

class EditGenerator {
 public:
  explicit EditGenerator(std::uint64_t seed) : state_(seed) {}

  // The next edit of `text`.
  TextEdit next(std::string_view text) {
    const std::vector<FieldSpan> fields = scan_fields(text);
    while (!repairs_.empty() && below(2) == 0) {
      // Undo the latest break whose text is still where it was put.
      Undo undo = repairs_.back();
      repairs_.pop_back();
      if (undo.start + undo.inserted.size() <= text.size() &&
          text.compare(undo.start, undo.inserted.size(), undo.inserted) == 0)
        return {undo.start, undo.start + undo.inserted.size(), undo.removed, EditKind::Repair};
    }
    for (int attempt = 0; attempt < 8; ++attempt) {
      const unsigned roll = below(100);
      std::optional<TextEdit> edit;
      if (roll < 35) edit = body_edit(text, fields);
      else if (roll < 47) edit = header_edit(text, fields);
      else if (roll < 57) edit = locals_edit(text, fields);
      else if (roll < 66) edit = insert_field(text, fields);
      else if (roll < 73) edit = delete_field(text, fields);
      else if (roll < 80) edit = break_text(text);
      else if (roll < 88) edit = comment_edit(text);
      else edit = blank_edit(text);
      if (edit) return *edit;
    }
    return {text.size(), text.size(), "\n", EditKind::Blank};
  }

 private:
  struct Undo {
    std::size_t start;
    std::string inserted;
    std::string removed;
  };

  std::uint64_t next_random() {
    std::uint64_t z = (state_ += 0x9E3779B97F4A7C15ull);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    return z ^ (z >> 31);
  }
  unsigned below(std::size_t bound) { return bound == 0 ? 0 : static_cast<unsigned>(next_random() % bound); }
  template <typename T, std::size_t N>
  const T& pick(const std::array<T, N>& choices) {
    return choices[below(N)];
  }

  // The offset of a random occurrence of one of the bytes in [from, to), or none.
  std::optional<std::size_t> find_in(std::string_view text, std::size_t from, std::size_t to,
                                     bool (*wanted)(char)) {
    to = std::min(to, text.size());
    if (from >= to) return std::nullopt;
    const std::size_t begin = from + below(to - from);
    for (std::size_t i = begin; i < to; ++i)
      if (wanted(text[i])) return i;
    for (std::size_t i = from; i < begin; ++i)
      if (wanted(text[i])) return i;
    return std::nullopt;
  }

  // The start of a line inside [from, to), or none.
  std::optional<std::size_t> line_start_in(std::string_view text, std::size_t from, std::size_t to) {
    auto newline = find_in(text, from, to, [](char c) { return c == '\n'; });
    if (!newline || *newline + 1 >= to) return std::nullopt;
    return *newline + 1;
  }

  const FieldSpan* random_field(const std::vector<FieldSpan>& fields, std::string_view keyword = {}) {
    std::vector<const FieldSpan*> chosen;
    for (const FieldSpan& f : fields)
      if (keyword.empty() || f.keyword == keyword) chosen.push_back(&f);
    return chosen.empty() ? nullptr : chosen[below(chosen.size())];
  }

  std::optional<TextEdit> body_edit(std::string_view text, const std::vector<FieldSpan>& fields) {
    const FieldSpan* f = random_field(fields, "func");
    if (!f || f->body >= f->end) return std::nullopt;
    switch (below(4)) {
      case 0: {  // a digit changed: a constant, an index, or a name
        auto at = find_in(text, f->body, f->end, [](char c) { return c >= '0' && c <= '9'; });
        if (!at) return std::nullopt;
        return TextEdit{*at, *at + 1, std::string(1, text[*at] == '9' ? '0' : static_cast<char>(text[*at] + 1)),
                        EditKind::Body};
      }
      case 1: {  // an instruction inserted at a line start
        static constexpr std::array<std::string_view, 10> INSTRUCTIONS = {
            "(drop (i32.const 7))\n", "nop\n",          "(local.set 0 (i32.const 1))\n", "(call 0)\n",
            "unreachable\n",          "(i64.add)\n",    "(br 0)\n",                      "(drop (ref.func 0))\n",
            "(block $b (br $b))\n",   "i32.const 1\n"};
        auto at = line_start_in(text, f->body, f->end);
        if (!at) return std::nullopt;
        return TextEdit{*at, *at, std::string(pick(INSTRUCTIONS)), EditKind::Body};
      }
      case 2: {  // an instruction of the body deleted: a parenthesised form inside it
        auto at = find_in(text, f->body, f->end - 1, [](char c) { return c == '('; });
        if (!at) return std::nullopt;
        const std::size_t end = closing(text, *at);
        if (end > f->end - 1) return std::nullopt;
        return TextEdit{*at, end, "", EditKind::Body};
      }
      default: {  // a 32-bit instruction made 64-bit
        const std::size_t at = text.substr(0, f->end).find("i32.", f->body + below(f->end - f->body));
        if (at == std::string_view::npos || at >= f->end) return std::nullopt;
        return TextEdit{at, at + 3, "i64", EditKind::Body};
      }
    }
  }

  std::optional<TextEdit> header_edit(std::string_view text, const std::vector<FieldSpan>& fields) {
    const FieldSpan* f = random_field(fields);
    if (!f) return std::nullopt;
    const std::size_t header_end = f->keyword == "func" ? f->body : f->end;
    const std::size_t after_keyword = f->start + 1 + f->keyword.size();
    switch (below(4)) {
      case 0: {  // the field's name changed, or a name given
        if (after_keyword < text.size() && text.compare(after_keyword, 2, " $") == 0)
          return TextEdit{after_keyword + 2, after_keyword + 2, "x", EditKind::Header};
        return TextEdit{after_keyword, after_keyword, " $named", EditKind::Header};
      }
      case 1:  // a parameter added
        if (f->keyword != "func") return std::nullopt;
        return TextEdit{f->body, f->body, "(param i64) ", EditKind::Header};
      case 2: {  // a value type changed in the header
        const std::size_t at = text.substr(0, header_end).find("i32", after_keyword);
        if (at == std::string_view::npos) return std::nullopt;
        return TextEdit{at, at + 3, below(2) ? "f32" : "i64", EditKind::Header};
      }
      default: {  // an inline export added, after the field's name when it has one
        std::size_t at = after_keyword;
        if (at < text.size() && text.compare(at, 2, " $") == 0) {
          ++at;
          while (at < text.size() && !std::isspace(static_cast<unsigned char>(text[at])) && text[at] != '(' &&
                 text[at] != ')')
            ++at;
        }
        return TextEdit{at, at, " (export \"e\")", EditKind::Header};
      }
    }
  }

  // A function's local declarations or its parameters' names: what no
  // other field sees of its header.
  std::optional<TextEdit> locals_edit(std::string_view text, const std::vector<FieldSpan>& fields) {
    const FieldSpan* f = random_field(fields, "func");
    if (!f || f->body > f->end) return std::nullopt;
    const std::string_view header = text.substr(0, f->body);
    // A random "(local" or "(param" group of the header, or none.
    auto group = [&](std::string_view keyword) -> std::optional<std::size_t> {
      std::vector<std::size_t> found;
      for (std::size_t at = header.find(keyword, f->start); at != std::string_view::npos;
           at = header.find(keyword, at + 1))
        found.push_back(at);
      if (found.empty()) return std::nullopt;
      return found[below(found.size())];
    };
    switch (below(5)) {
      case 0: {  // a local declared before the body
        static constexpr std::array<std::string_view, 4> LOCALS = {"(local i64) ", "(local $new f32) ",
                                                                   "(local $l0 i32) ", "(local i32 f64) "};
        return TextEdit{f->body, f->body, std::string(pick(LOCALS)), EditKind::Locals};
      }
      case 1: {  // a local or a parameter renamed
        auto at = group(below(2) ? "(local $" : "(param $");
        if (!at) return std::nullopt;
        const std::size_t name = *at + 8;
        return TextEdit{name, name, below(2) ? "r" : "l0", EditKind::Locals};
      }
      case 2: {  // a local's type changed
        auto at = group("(local");
        if (!at) return std::nullopt;
        const std::size_t end = closing(text, *at);
        static constexpr std::array<std::string_view, 4> TYPES = {"i32", "i64", "f32", "f64"};
        for (std::size_t i = *at; i + 3 <= end; ++i) {
          const std::string_view word = text.substr(i, 3);
          const auto found = std::find(TYPES.begin(), TYPES.end(), word);
          if (found == TYPES.end()) continue;
          const std::size_t other = (static_cast<std::size_t>(found - TYPES.begin()) + 1 + below(3)) % TYPES.size();
          return TextEdit{i, i + 3, std::string(TYPES[other]), EditKind::Locals};
        }
        return std::nullopt;
      }
      case 3: {  // a local declaration removed
        auto at = group("(local");
        if (!at) return std::nullopt;
        std::size_t end = closing(text, *at);
        while (end < f->body && text[end] == ' ') ++end;
        return TextEdit{*at, end, "", EditKind::Locals};
      }
      default: {  // a name given to a local or a parameter, or taken from it
        const std::string_view keyword = below(2) ? "(local " : "(param ";
        auto at = group(keyword);
        if (!at) return std::nullopt;
        const std::size_t name = *at + keyword.size();
        if (text[name] != '$') return TextEdit{name, name, "$n ", EditKind::Locals};
        std::size_t end = name;
        while (end < text.size() && !std::isspace(static_cast<unsigned char>(text[end])) && text[end] != ')') ++end;
        while (end < text.size() && text[end] == ' ') ++end;
        return TextEdit{name, end, "", EditKind::Locals};
      }
    }
  }

  // Inside a line or a block comment: words typed or removed, a doc marker,
  // a line break in a block comment, now and then what ends the comment.
  std::optional<TextEdit> comment_edit(std::string_view text) {
    const bool block = below(3) == 0;
    bool (*opening)(char) = block ? +[](char c) { return c == '('; } : +[](char c) { return c == ';'; };
    auto at = find_in(text, 0, text.size(), opening);
    if (!at) return std::nullopt;
    const std::size_t start = text.find(block ? "(;" : ";;", *at);
    if (start == std::string_view::npos) return std::nullopt;
    const std::size_t end = block ? text.find(";)", start + 2) : std::min(text.find('\n', start), text.size());
    if (end == std::string_view::npos) return std::nullopt;
    const std::size_t inside = start + 2 + below(end - start - 1);  // from after the opening to the end
    switch (below(block ? 5 : 4)) {
      case 0:
        return TextEdit{inside, inside, below(8) ? " note" : (block ? ";)" : "\n"), EditKind::Comment};
      case 1:  // a character removed
        if (inside >= end) return std::nullopt;
        return TextEdit{inside, inside + 1, "", EditKind::Comment};
      case 2:  // the doc marker: ";;" made ";;;" or back
        if (block) return TextEdit{start + 2, start + 2, "*", EditKind::Comment};
        if (text.compare(start, 3, ";;;") == 0) return TextEdit{start + 2, start + 3, "", EditKind::Comment};
        return TextEdit{start + 2, start + 2, ";", EditKind::Comment};
      case 3:  // typed at its end
        return TextEdit{end, end, block ? " x" : " (func $f)", EditKind::Comment};
      default:  // a line break in a block comment
        return TextEdit{inside, inside, "\n  * ", EditKind::Comment};
    }
  }

  std::optional<TextEdit> insert_field(std::string_view text, const std::vector<FieldSpan>& fields) {
    if (fields.empty()) return std::nullopt;
    const FieldSpan& before = fields[below(fields.size())];
    static constexpr std::array<std::string_view, 10> NEW_FIELDS = {
        "(func $new (result i32) (i32.const 0))",
        "(global $gnew i32 (i32.const 1))",
        "(type $tnew (func (param i32) (result i32)))",
        "(memory 1)",
        "(table 2 funcref)",
        "(export \"e\" (func 0))",
        "(start 0)",
        "(elem declare func 0)",
        "(data \"x\")",
        "(import \"m\" \"f\" (func (param i32)))"};
    std::string field;
    if (below(2) == 0) {
      const FieldSpan& copied = fields[below(fields.size())];  // a copy: duplicate names, later indices move
      field = std::string(text.substr(copied.start, copied.end - copied.start));
    } else {
      field = std::string(pick(NEW_FIELDS));
    }
    return TextEdit{before.start, before.start, field + "\n  ", EditKind::InsertField};
  }

  std::optional<TextEdit> delete_field(std::string_view text, const std::vector<FieldSpan>& fields) {
    const FieldSpan* f = random_field(fields);
    if (!f) return std::nullopt;
    std::size_t end = f->end;
    while (end < text.size() && (text[end] == ' ' || text[end] == '\n')) ++end;
    return TextEdit{f->start, end, "", EditKind::DeleteField};
  }

  std::optional<TextEdit> break_text(std::string_view text) {
    static constexpr std::array<std::string_view, 5> INSERTED = {"(", ")", "(func", "@#", "\"open"};
    TextEdit edit;
    if (below(3) == 0) {  // a closing parenthesis removed
      auto at = find_in(text, 0, text.size(), [](char c) { return c == ')'; });
      if (!at) return std::nullopt;
      edit = TextEdit{*at, *at + 1, "", EditKind::Break};
    } else {
      auto at = find_in(text, 0, text.size(), [](char c) { return c == ' ' || c == '\n'; });
      if (!at) return std::nullopt;
      edit = TextEdit{*at, *at, std::string(pick(INSERTED)), EditKind::Break};
    }
    repairs_.push_back(Undo{edit.start, edit.text, std::string(text.substr(edit.start, edit.end - edit.start))});
    return edit;
  }

  std::optional<TextEdit> blank_edit(std::string_view text) {
    auto at = line_start_in(text, 0, text.size());
    if (!at) return std::nullopt;
    static constexpr std::array<std::string_view, 4> BLANK = {" ", "\n", ";; a note\n", "(; a block ;)"};
    return TextEdit{*at, *at, std::string(pick(BLANK)), EditKind::Blank};
  }

  std::uint64_t state_;
  std::vector<Undo> repairs_;  // the breaks made, latest last
};

}  // namespace quarnel::incremental
