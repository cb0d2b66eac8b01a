/*
 * Builds the edits the benchmark sends. Each kind finds a place in the module by scanning its
 * top-level fields (module_fields) with small text searches, and returns one or more steps. In
 * each step, the flags after the edits say whether the step is timed and whether the module must
 * be free of errors after it. Sample i starts at the fraction 0.5 + i·0.618… mod 1 of the text, so
 * successive samples spread over the file, and field_from then walks on to the next field that
 * suits, wrapping round. Kinds that break the module, or that grow it, follow with a step that
 * undoes the edit. typing_place and key_in_longest_function serve the two kinds that edit_bench
 * makes itself.
 */
#include "driver/edit_kinds.h"

#include <fmt/format.h>

#include <cmath>
#include <functional>

namespace quarnel::bench {
namespace {

// ParameterAdded and FunctionDeleted skip functions larger than 64 KiB, so in the huge-function
// shape those edits land on smaller functions.
constexpr std::size_t LARGEST_EDITED_FUNCTION = 64 * 1024;  // the huge function's header and deletion are left alone
// pasted_functions writes PASTED_LINES / 5 = 40 functions of five lines each.
constexpr unsigned PASTED_LINES = 200;

bool blank(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }
bool delimiter(char c) { return blank(c) || c == ')' || c == '('; }
bool digit(char c) { return c >= '0' && c <= '9'; }
std::size_t size_of(const TextField& f) { return f.end - f.begin; }

// The first field that ends after `place`, going round to the first field
// after the last, for which `wanted` holds.
const TextField* field_from(const std::vector<TextField>& fields, std::size_t place,
                            const std::function<bool(const TextField&)>& wanted) {
  std::size_t first = 0;
  while (first < fields.size() && fields[first].end <= place) ++first;
  for (std::size_t n = 0; n < fields.size(); ++n) {
    const TextField& f = fields[(first + n) % fields.size()];
    if (wanted(f)) return &f;
  }
  return nullptr;
}

// The digits of the first decimal operand of `op` (as "i32.const ") in
// [from, to) with at most `most` digits, after its sign; none when there is
// no such operand.
struct Digits {
  std::size_t begin = 0;
  std::size_t end = 0;
};
std::optional<Digits> decimal_operand(std::string_view text, std::size_t from, std::size_t to, std::string_view op,
                                      std::size_t most) {
  // The digits must be followed by a delimiter before `to`, so a hex literal such as "0x1F" (digit
  // "0", then 'x') is rejected. For "i32.const -42)", begin is at '4' and end is at ')'.
  for (std::size_t at = text.find(op, from); at != std::string_view::npos && at < to; at = text.find(op, at + 1)) {
    std::size_t begin = at + op.size();
    if (begin < to && text[begin] == '-') ++begin;
    std::size_t end = begin;
    while (end < to && digit(text[end])) ++end;
    if (end > begin && end - begin <= most && end < to && delimiter(text[end])) return Digits{begin, end};
  }
  return std::nullopt;
}

// One past the ")" that closes the group opening at `at`.
std::size_t group_end(std::string_view text, std::size_t at) {
  unsigned depth = 0;
  for (std::size_t i = at; i < text.size(); ++i) {
    if (text[i] == '"') {
      i = string_end(text, i) - 1;
    } else if (text[i] == '(') {
      ++depth;
    } else if (text[i] == ')' && --depth == 0) {
      return i + 1;
    }
  }
  return text.size();
}

// Where a parameter goes in a function's header: after its last
// parameter, else after its name and exports; none when the header has a
// type use (the parameter would contradict it).
std::optional<std::size_t> parameter_place(std::string_view text, const TextField& f) {
  // Skips "(" and the keyword, so for "(func" the scan starts at begin + 5.
  std::size_t at = f.begin + 1 + f.keyword.size();
  while (at < f.end && blank(text[at])) ++at;
  if (text.compare(at, f.name.size(), f.name) == 0) at += f.name.size();
  std::size_t place = at;
  for (;;) {
    while (at < f.end && blank(text[at])) ++at;
    // Each export or param group moves `place` past its ")"; for "(func $g (export \"g\") (param
    // $a i32) (result i32)", place ends just after "(param $a i32)".
    if (text.compare(at, 7, "(export") == 0 || text.compare(at, 6, "(param") == 0) {
      place = at = group_end(text, at);
    } else if (text.compare(at, 5, "(type") == 0) {
      return std::nullopt;
    } else {
      return place;
    }
  }
}

// Whether the function reads or writes a local by its number: a parameter
// added in front of the locals would then change what it reads.
bool numbered_locals(std::string_view field) {
  // Only the character after the space is checked, so "local.get 0" counts and "local.get $x" does
  // not.
  for (std::string_view op : {"local.get ", "local.set ", "local.tee "}) {
    for (std::size_t at = field.find(op); at != std::string_view::npos; at = field.find(op, at + 1)) {
      if (at + op.size() < field.size() && digit(field[at + op.size()])) return true;
    }
  }
  return false;
}

// Where a value type word (i32, i64, f32, f64) of the field begins.
std::optional<std::size_t> value_type_in(std::string_view text, const TextField& f) {
  for (std::size_t at = f.begin; at + 4 < f.end; ++at) {
    // Requires a space or "(" before the word and a delimiter after it, so "i32.add" (followed by
    // '.') and "$fi32" are skipped.
    if ((text[at] != 'i' && text[at] != 'f') || !(text[at - 1] == ' ' || text[at - 1] == '(')) continue;
    const std::string_view word = text.substr(at, 3);
    if ((word == "i32" || word == "i64" || word == "f32" || word == "f64") && delimiter(text[at + 3])) return at;
  }
  return std::nullopt;
}

// The start of the first line of the function's body (after its header and
// local declarations), at its first character; none for a one-line function.
std::optional<std::size_t> body_line(std::string_view text, const TextField& f) {
  // Skips the header's own line, then every line that is blank or starts with "(local", and
  // returns the first character of the next line.
  std::size_t line = text.find('\n', f.begin);
  while (line != std::string_view::npos && line < f.end) {
    std::size_t at = line + 1;
    while (at < f.end && (text[at] == ' ' || text[at] == '\t')) ++at;
    // Indentation that runs to the field's end means there is no line after the header inside the
    // function.
    if (at >= f.end) return std::nullopt;
    if (text.compare(at, 6, "(local") != 0 && text[at] != '\n') return at;
    line = text.find('\n', at);
  }
  return std::nullopt;
}

// The extent of a field with its line when it stands alone on its lines.
std::pair<std::size_t, std::size_t> whole_lines(std::string_view text, const TextField& f) {
  // Extends back over indentation only when it reaches a newline, and takes one trailing newline,
  // so deleting a function on its own line leaves no empty line behind.
  std::size_t begin = f.begin;
  while (begin > 0 && (text[begin - 1] == ' ' || text[begin - 1] == '\t')) --begin;
  if (begin > 0 && text[begin - 1] != '\n') begin = f.begin;
  std::size_t end = f.end;
  if (end < text.size() && text[end] == '\n') ++end;
  return {begin, end};
}

// A digit typed in front of a decimal number (never a leading zero), or its
// last digit taken away once it has `most` digits.
Edit digit_keystroke(std::string& text, Digits d, std::size_t most, std::size_t i) {
  // Inserts '1' + i % 9 (never '0', so no leading zero) until the number has `most` digits, then
  // removes its last digit; for example, i = 3 types '4'.
  if (d.end - d.begin >= most) return splice(text, d.end - 1, d.end, "");
  return splice(text, d.begin, d.begin, std::string(1, static_cast<char>('1' + i % 9)));
}

std::string pasted_functions(std::size_t i) {
  std::string out;
  // Function names carry both the sample and k, such as $pasted3_0 … $pasted3_39, so they do not
  // clash with one another.
  for (unsigned k = 0; k < PASTED_LINES / 5; ++k) {
    out += fmt::format(
        "(func $pasted{0}_{1} (param $a i32) (param $b i32) (result i32)\n"
        "    (local $t i32)\n"
        "    (local.set $t (i32.mul (local.get $a) (i32.const {2})))\n"
        "    (i32.add (local.get $t)\n"
        "      (local.get $b)))\n  ",
        i, k, k + 1);
  }
  return out;
}

// A single timed step, with or without the requirement that the module stay error-free after it.
std::vector<EditStep> one_step(Edit edit, bool valid = true) { return {EditStep{{std::move(edit)}, true, valid, false}}; }

const TextField* longest_function(const std::vector<TextField>& fields) {
  const TextField* longest = nullptr;
  for (const TextField& f : fields) {
    // The strict ">" keeps the earlier of two functions of equal size.
    if (f.keyword == "func" && (!longest || size_of(f) > size_of(*longest))) longest = &f;
  }
  return longest;
}

// Where the word `word` first stands in the field, delimited on both sides.
std::optional<std::size_t> word_in(std::string_view text, const TextField& f, std::string_view word) {
  for (std::size_t at = text.find(word, f.begin); at != std::string_view::npos && at + word.size() < f.end;
       at = text.find(word, at + 1)) {
    if (delimiter(text[at - 1]) && delimiter(text[at + word.size()])) return at;
  }
  return std::nullopt;
}

// The name of the function's first parameter of type i32 ("$p" of
// "(param $p i32)"), in its header.
std::optional<std::string_view> first_i32_parameter(std::string_view text, const TextField& f) {
  // The header is taken to end at the first body line, or at the field's end for a one-line
  // function.
  const std::size_t header_end = body_line(text, f).value_or(f.end);
  static constexpr std::string_view PARAM = "(param $";
  for (std::size_t at = text.find(PARAM, f.begin); at != std::string_view::npos && at < header_end;
       at = text.find(PARAM, at + 1)) {
    std::size_t end = at + PARAM.size();
    while (end < header_end && name_char(text[end])) ++end;
    // Matches only "(param $name i32)" with exactly one space before i32; the view returned starts
    // at "$".
    if (text.compare(end, 5, " i32)") == 0) return text.substr(at + PARAM.size() - 1, end - at - PARAM.size() + 1);
  }
  return std::nullopt;
}

// Whether a stack-neutral instruction may go in front of the line whose
// first character is at `at`: a plain or folded instruction starts there,
// not a clause of an "if" or a declaration.
bool statement_starts(std::string_view text, std::size_t at) {
  if (at + 1 >= text.size()) return false;
  // A lowercase letter starts a plain instruction such as "local.get".
  if (text[at] >= 'a' && text[at] <= 'z') return true;
  if (text[at] != '(' || !(text[at + 1] >= 'a' && text[at + 1] <= 'z')) return false;
  for (std::string_view clause : {"(then", "(else", "(local", "(param", "(result", "(type", "(export", "(import"}) {
    // The delimiter check keeps "(local.get" from being mistaken for the "(local" clause.
    if (text.compare(at, clause.size(), clause) == 0 && delimiter(text[at + clause.size()])) return false;
  }
  return true;
}

// The functions of pasted_functions with the last one left open: its two
// closing parentheses are not pasted.
std::string pasted_unclosed(std::size_t i) {
  std::string out = pasted_functions(i);
  // The last function ends in ")))", closing local.get, i32.add and the func; erasing the two
  // after the first leaves i32.add and the function open.
  const std::size_t last = out.rfind(")))");
  out.erase(last + 1, 2);
  return out;
}

}  // namespace

// Chooses a line in the longest function where the typed expression can stand. It tries lines from
// the middle of the function first, or from the body's start when that is later, then from the
// body's start. The expression drops an i32 sum of a parameter and 7, so it leaves the stack as it
// was and the function stays valid once it is whole.
std::optional<TypingPlace> typing_place(std::string_view text) {
  const std::vector<TextField> fields = module_fields(text);
  const TextField* f = longest_function(fields);
  if (!f) return std::nullopt;
  const std::optional<std::string_view> parameter = first_i32_parameter(text, *f);
  const std::optional<std::size_t> body = body_line(text, *f);
  if (!parameter || !body) return std::nullopt;
  const std::string typed = fmt::format("(drop (i32.add (local.get {}) (i32.const 7)))", *parameter);
  // For a function spanning 1000–9000 whose body starts at 1200, the search begins near 5000 and
  // then at 1200.
  for (std::size_t from : {std::max(*body, f->begin + size_of(*f) / 2), *body}) {
    for (std::size_t line = text.rfind('\n', from); line != std::string_view::npos && line < f->end;
         line = text.find('\n', line + 1)) {
      std::size_t at = line + 1;
      while (at < f->end && (text[at] == ' ' || text[at] == '\t')) ++at;
      // rfind can land on a header line before the body; the `at >= *body` check skips such lines.
      if (at >= *body && at < f->end && statement_starts(text, at)) return TypingPlace{at, typed};
    }
  }
  return std::nullopt;
}

std::optional<Edit> key_in_longest_function(std::string& text) {
  const std::vector<TextField> fields = module_fields(text);
  const TextField* f = longest_function(fields);
  if (!f) return std::nullopt;
  // Prefers an operand in the second half of the function, then any operand in it, with at most 9
  // digits.
  std::optional<Digits> d = decimal_operand(text, f->begin + size_of(*f) / 2, f->end, "i32.const ", 9);
  if (!d) d = decimal_operand(text, f->begin, f->end, "i32.const ", 9);
  if (!d) return std::nullopt;
  // XOR 1 swaps a digit with its neighbour ('4'↔'5', '9'↔'8', '0'↔'1'), so the number keeps its
  // length and stays decimal.
  const char last = static_cast<char>(text[d->end - 1] ^ 1);
  return splice(text, d->end - 1, d->end, std::string(1, last));
}

std::optional<std::vector<EditStep>> edit_sample(EditKind kind, std::string& text, std::size_t i, const NameUses& uses) {
  const std::vector<TextField> fields = module_fields(text);
  // The golden-ratio step gives i = 0 → 0.5, i = 1 → 0.118, i = 2 → 0.736, spreading samples over
  // the file without repeating.
  const double fraction = std::fmod(0.5 + static_cast<double>(i) * 0.6180339887498949, 1.0);
  const auto place = static_cast<std::size_t>(fraction * static_cast<double>(text.size()));
  auto is_function = [](const TextField& f) { return f.keyword == "func"; };
  // True only when the name's count in uses.count is exactly one.
  auto used_once = [&](std::string_view name) {
    auto it = uses.count.find(std::string(name));
    return it != uses.count.end() && it->second == 1;
  };
  switch (kind) {
    case EditKind::BodyKeystroke:
    case EditKind::ThreeKeystrokes: {
      const bool three = kind == EditKind::ThreeKeystrokes;
      // Three digits added to at most 6 keep the number at 9 digits, which still fits an i32 (at
      // most 999,999,999).
      const std::size_t most = three ? 6 : 9;
      std::optional<Digits> d;
      field_from(fields, place, [&](const TextField& f) {
        if (!is_function(f)) return false;
        // Searches from `place` within the field first, then anywhere in it.
        d = decimal_operand(text, std::max(place, f.begin), f.end, "i32.const ", most);
        if (!d) d = decimal_operand(text, f.begin, f.end, "i32.const ", most);
        return d.has_value();
      });
      if (!d) return std::nullopt;
      if (!three) {
        const char last = static_cast<char>(text[d->end - 1] ^ 1);
        return one_step(splice(text, d->end - 1, d->end, std::string(1, last)));
      }
      EditStep step;
      for (std::size_t k = 0; k < 3; ++k)
        step.edits.push_back(splice(text, d->begin + k, d->begin + k, std::string(1, static_cast<char>('1' + (i + k) % 9))));
      return std::vector<EditStep>{std::move(step)};
    }
    case EditKind::ParameterAdded: {
      std::optional<std::size_t> at;
      field_from(fields, place, [&](const TextField& f) {
        // Skips unnamed, oversized and called functions, and functions that read locals by number,
        // since a new parameter would break the callers or shift the numbered locals.
        if (!is_function(f) || f.name.empty() || size_of(f) > LARGEST_EDITED_FUNCTION ||
            uses.called.contains(std::string(f.name)) || numbered_locals(std::string_view(text).substr(f.begin, size_of(f))))
          return false;
        at = parameter_place(text, f);
        return at.has_value();
      });
      if (!at) return std::nullopt;
      return one_step(splice(text, *at, *at, fmt::format(" (param $pe{} i32)", i)));
    }
    case EditKind::ExportRenamed: {
      static constexpr std::string_view EXPORT = "(export \"";
      for (std::size_t from : {place, std::size_t{0}}) {
        for (std::size_t at = text.find(EXPORT, from); at != std::string::npos; at = text.find(EXPORT, at + 1)) {
          // name_end points at the closing quote of the export name.
          const std::size_t name_end = string_end(text, at + EXPORT.size() - 1) - 1;
          const std::string renamed = fmt::format("\"{}{}\"", text.substr(at + EXPORT.size(), name_end - at - EXPORT.size()),
                                                  static_cast<char>('a' + i % 26));
          // A name already present with this letter is skipped, so export names stay distinct;
          // only the letter itself is inserted.
          if (text.find(renamed) != std::string::npos) continue;
          return one_step(splice(text, name_end, name_end, renamed.substr(renamed.size() - 2, 1)));
        }
      }
      return std::nullopt;
    }
    case EditKind::TypeEdited: {
      std::optional<std::size_t> at;
      field_from(fields, place, [&](const TextField& f) {
        // Only named, once-counted types without "(sub" qualify; the first value type then flips
        // between i and f (i32 → f32, f64 → i64).
        if (f.keyword != "type" || f.name.empty() || !used_once(f.name) ||
            text.substr(f.begin, size_of(f)).find("(sub") != std::string::npos)
          return false;
        at = value_type_in(text, f);
        return at.has_value();
      });
      if (!at) return std::nullopt;
      return one_step(splice(text, *at, *at + 1, text[*at] == 'i' ? "f" : "i"));
    }
    case EditKind::FunctionInserted: {
      // The new function goes before the chosen one, named per sample so that samples never clash.
      const TextField* f = field_from(fields, place, is_function);
      if (!f) return std::nullopt;
      return one_step(splice(text, f->begin, f->begin,
                             fmt::format("(func $inserted{0} (param $x i32) (result i32)\n"
                                         "    (i32.add (local.get $x) (i32.const {1})))\n  ",
                                         i, i % 1000 + 1)));
    }
    case EditKind::FunctionDeleted: {
      const TextField* f = field_from(fields, place, [&](const TextField& f) {
        return is_function(f) && !f.name.empty() && used_once(f.name) && size_of(f) <= LARGEST_EDITED_FUNCTION;
      });
      if (!f) return std::nullopt;
      const auto [begin, end] = whole_lines(text, *f);
      return one_step(splice(text, begin, end, ""));
    }
    case EditKind::LinesPasted: {
      const TextField* f = field_from(fields, place, is_function);
      if (!f) return std::nullopt;
      const std::size_t at = f->begin;
      const std::string pasted = pasted_functions(i);
      std::vector<EditStep> steps = one_step(splice(text, at, at, pasted));
      // The paste is removed untimed at the same place and length, and the module must then be
      // valid again.
      steps.push_back(EditStep{{splice(text, at, at + pasted.size(), "")}, false, true, false});
      return steps;
    }
    case EditKind::GlobalDigit:
    case EditKind::ElemDigit: {
      const bool global = kind == EditKind::GlobalDigit;
      std::optional<Digits> d;
      std::size_t most = 9;
      field_from(fields, place, [&](const TextField& f) {
        if (f.keyword != (global ? "global" : "elem")) return false;
        // `most` is assigned with each search, so it records which operand matched: 9 digits for
        // i32.const, 18 for i64.const (globals only).
        d = decimal_operand(text, f.begin, f.end, "i32.const ", most = 9);
        if (!d && global) d = decimal_operand(text, f.begin, f.end, "i64.const ", most = 18);
        return d.has_value();
      });
      if (!d) return std::nullopt;
      return one_step(digit_keystroke(text, *d, most, i));
    }
    case EditKind::LongHeader: {
      // The longest function a parameter can go to.
      const TextField* longest = nullptr;
      std::optional<std::size_t> at;
      for (const TextField& f : fields) {
        // The same filters as ParameterAdded without the size limit; the largest function with a
        // parameter place wins, and the earlier one wins a tie.
        if (!is_function(f) || f.name.empty() || (longest && size_of(f) <= size_of(*longest)) ||
            uses.called.contains(std::string(f.name)) ||
            numbered_locals(std::string_view(text).substr(f.begin, size_of(f))))
          continue;
        if (std::optional<std::size_t> place = parameter_place(text, f)) {
          longest = &f;
          at = place;
        }
      }
      if (!at) return std::nullopt;
      return one_step(splice(text, *at, *at, fmt::format(" (param $pl{} i32)", i)));
    }
    case EditKind::SharedTypeEdited: {
      // The function type named most often, one that has an i32.
      const TextField* shared = nullptr;
      unsigned most = 0;
      std::optional<std::size_t> at;
      for (const TextField& f : fields) {
        if (f.keyword != "type" || f.name.empty()) continue;
        const std::string_view field = std::string_view(text).substr(f.begin, size_of(f));
        if (field.find("(func") == std::string_view::npos || field.find("(sub") != std::string_view::npos) continue;
        auto count = uses.count.find(std::string(f.name));
        const unsigned named = count == uses.count.end() ? 0 : count->second;
        std::optional<std::size_t> word = word_in(text, f, "i32");
        // Types with a count of zero are never chosen, since `most` starts at 0 and the comparison
        // is strict.
        if (word && named > most) {
          shared = &f;
          most = named;
          at = word;
        }
      }
      if (!shared) return std::nullopt;
      // The step to i64 is timed and may leave errors; the step back to i32 is timed too and must
      // be valid.
      std::vector<EditStep> steps = one_step(splice(text, *at, *at + 3, "i64"), false);
      steps.push_back(EditStep{{splice(text, *at, *at + 3, "i32")}, true, true, false});
      return steps;
    }
    case EditKind::TypeInsertedFirst: {
      // Starting at 0 makes field_from return the module's first type field.
      const TextField* first = field_from(fields, 0, [](const TextField& f) { return f.keyword == "type"; });
      if (!first) return std::nullopt;
      const std::size_t at = first->begin;
      const std::string inserted = fmt::format("(type $first{} (func (param i64 f32) (result f64)))\n  ", i);
      // Types named by number elsewhere would now name others: the module
      // may not stay valid.
      std::vector<EditStep> steps = one_step(splice(text, at, at, inserted), false);
      steps.push_back(EditStep{{splice(text, at, at + inserted.size(), "")}, false, true, false});
      return steps;
    }
    case EditKind::PastedUnclosed: {
      const TextField* f = field_from(fields, place, is_function);
      if (!f) return std::nullopt;
      const std::size_t at = f->begin;
      const std::string pasted = pasted_unclosed(i);
      // The unclosed paste is timed without an error check, then removed untimed.
      std::vector<EditStep> steps = {EditStep{{splice(text, at, at, pasted)}, true, false, true}};
      steps.push_back(EditStep{{splice(text, at, at + pasted.size(), "")}, false, true, false});
      return steps;
    }
    case EditKind::TypedUnclosed:
    case EditKind::FirstKeyAfterOpen:
      // Made by the benchmark itself (typing_place, key_in_longest_function).
      return std::nullopt;
    case EditKind::UnclosedParen: {
      std::vector<std::size_t> bodies;
      for (const TextField& f : fields) {
        // Uses the body lines of at most the first four functions; sample i takes bodies[i %
        // count], inserts "(" there, then removes it.
        if (bodies.size() == 4) break;
        if (!is_function(f)) continue;
        if (std::optional<std::size_t> at = body_line(text, f)) bodies.push_back(*at);
      }
      if (bodies.empty()) return std::nullopt;
      const std::size_t at = bodies[i % bodies.size()];
      std::vector<EditStep> steps = {EditStep{{splice(text, at, at, "(")}, true, false, true}};
      steps.push_back(EditStep{{splice(text, at, at + 1, "")}, false, true, false});
      return steps;
    }
  }
  // Reached only for a kind that none of the cases above names.
  return std::nullopt;
}

}  // namespace quarnel::bench
