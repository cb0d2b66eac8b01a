/*
 * Turns modules as wasm2wat prints them into fields that can share one module, and concatenates
 * many renamed copies. mergeable_fields strips the module wrapper and the functions' type uses and
 * rejects modules by substring search; with_prefix walks the text skipping comments and strings
 * while renaming names and export names; merge_modules repeats the list round after round with a
 * fresh prefix each time, interleaves beside_fields and records each copy's byte range so errors
 * can be traced back to a module.
 */
#include "generator/merged_modules.h"

#include <algorithm>
#include <array>
#include <fmt/format.h>

#include "generator/shapes.h"
#include "generator/wat_text.h"

namespace quarnel::bench {
namespace {

// Whitespace as the WebAssembly text format counts it.
bool blank(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }

// Fields and instructions that merging cannot keep as they are.
constexpr std::array<std::string_view, 18> UNMERGEABLE = {
    "(import", "(memory", "(table", "(data", "(elem", "(start", "(tag",  "(rec",     "(sub",
    "(struct", "(array",  "(field", "ref.func", "call_ref", "(ref ", "(try", "try_table", "throw"};

// The line without the function's type use, when it is a function's header.
void drop_type_use(std::string& line) {
  // Only a line whose first non-space text is "(func " counts as a header: "  (func $f (type $t0)
  // (param i32)" becomes "  (func $f (param i32)".
  const std::size_t first = line.find_first_not_of(' ');
  if (first == std::string::npos || line.compare(first, 6, "(func ") != 0) return;
  const std::size_t use = line.find(" (type $", first);
  if (use == std::string::npos) return;
  const std::size_t close = line.find(')', use);
  if (close == std::string::npos) return;
  line.erase(use, close + 1 - use);
}

}  // namespace

std::optional<std::string> mergeable_fields(std::string_view printed) {
  std::size_t begin = printed.find("(module");
  // The last ')' of the text is taken as the module's closing parenthesis.
  const std::size_t end = printed.rfind(')');
  if (begin == std::string_view::npos || end == std::string_view::npos || end < begin) return std::nullopt;
  // Skips "(module", the blanks after it and a module name up to the end of its line.
  begin += 7;
  while (begin < end && blank(printed[begin])) ++begin;
  if (begin < end && printed[begin] == '$') {
    while (begin < end && printed[begin] != '\n') ++begin;
  }
  const std::string_view body = printed.substr(begin, end - begin);
  const std::vector<TextField> fields = module_fields(printed);
  if (std::none_of(fields.begin(), fields.end(), [](const TextField& f) { return f.keyword == "func"; }))
    return std::nullopt;
  for (std::string_view unwanted : UNMERGEABLE) {
    if (body.find(unwanted) != std::string_view::npos) return std::nullopt;
  }
  std::string out;
  out.reserve(body.size() + 1);
  // Line by line so drop_type_use sees one function header at a time; the last line may have no
  // newline.
  for (std::size_t at = 0; at < body.size();) {
    std::size_t next = body.find('\n', at);
    next = next == std::string_view::npos ? body.size() : next + 1;
    std::string line(body.substr(at, next - at));
    drop_type_use(line);
    out += line;
    at = next;
  }
  // A trailing newline makes the next module's fields start on a line of their own.
  if (!out.empty() && out.back() != '\n') out += '\n';
  return out;
}

std::string with_prefix(std::string_view fields, std::string_view prefix) {
  static constexpr std::string_view EXPORT = "(export ";
  std::string out;
  out.reserve(fields.size() + fields.size() / 8);
  for (std::size_t i = 0; i < fields.size();) {
    const char c = fields[i];
    std::size_t end = i + 1;
    // Comments and strings are copied whole, so a '$' inside them is never renamed.
    if (c == ';' && i + 1 < fields.size() && fields[i + 1] == ';') {
      end = line_comment_end(fields, i);
    } else if (c == '(' && i + 1 < fields.size() && fields[i + 1] == ';') {
      end = block_comment_end(fields, i);
    } else if (c == '"') {
      end = string_end(fields, i);
      // A string right after "(export " is an export name: with prefix "m0_1_", (export "f")
      // becomes (export "m0_1_f"); ++i skips the quote already written.
      if (out.ends_with(EXPORT)) {
        out += '"';
        out += prefix;
        ++i;
      }
    } else if (c == '$') {
      out += '$';
      out += prefix;
      ++i;
      end = i;
      while (end < fields.size() && name_char(fields[end])) ++end;
    }
    out.append(fields.substr(i, end - i));
    i = end;
  }
  return out;
}

std::string merge_modules(const std::vector<std::string>& modules, std::size_t target_bytes,
                          std::vector<PlacedModule>* placed) {
  std::string out = "(module\n";
  out += BESIDE_TABLE;
  unsigned merged = 0;
  // Stops in the middle of a round once the target is reached; with no modules the result is only
  // the header and the table.
  for (unsigned round = 0; out.size() < target_bytes && !modules.empty(); ++round) {
    for (std::size_t m = 0; m < modules.size() && out.size() < target_bytes; ++m) {
      // Runs before the 1st, 17th, 33rd module and so on, with numbers 0, 1, 2, so their names
      // never repeat.
      if (merged++ % 16 == 0) beside_fields(out, merged / 16);
      const std::size_t begin = out.size();
      out += with_prefix(modules[m], fmt::format("m{}_{}_", m, round));
      // `begin` is taken after beside_fields, so the range covers only this module's prefixed
      // text.
      if (placed) placed->push_back({m, begin, out.size()});
    }
  }
  out += ")\n";
  return out;
}

}  // namespace quarnel::bench
