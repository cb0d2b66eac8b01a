#pragma once

// A light reading of a module's text for the benchmarks: where comments,
// strings and names end, where each field of the module lies, and which
// names a text uses how often. Enough for texts that the reference parser
// accepts; no checks of its own.

#include <cstddef>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace quarnel::bench {

// A character of a name after its "$".
bool name_char(char c);
// One past the end of the comment or string that starts at `at`: a line
// comment ";;" (to the end of its line), a block comment "(;" (nested), a
// string '"'.
std::size_t line_comment_end(std::string_view text, std::size_t at);
std::size_t block_comment_end(std::string_view text, std::size_t at);
std::size_t string_end(std::string_view text, std::size_t at);

// Calls `visit(at, end)` for each name and each "(", ")" of the text
// outside comments and strings.
template <typename Visit>
void for_each_token(std::string_view text, Visit&& visit) {
  for (std::size_t i = 0; i < text.size();) {
    const char c = text[i];
    const bool two = i + 1 < text.size();
    if (c == ';' && two && text[i + 1] == ';') {
      i = line_comment_end(text, i);
    } else if (c == '(' && two && text[i + 1] == ';') {
      i = block_comment_end(text, i);
    } else if (c == '"') {
      i = string_end(text, i);
    } else if (c == '$') {
      std::size_t end = i + 1;
      while (end < text.size() && name_char(text[end])) ++end;
      visit(i, end);
      i = end;
    } else {
      if (c == '(' || c == ')') visit(i, i + 1);
      ++i;
    }
  }
}

// One field of the first module: its text is [begin, end) from its "(" to
// its ")"; `keyword` is "func", "type", ...; `name` its "$name" or empty.
struct TextField {
  std::size_t begin = 0;
  std::size_t end = 0;
  std::string_view keyword;
  std::string_view name;
};
std::vector<TextField> module_fields(std::string_view text);

// How often each name ("$x") occurs in the text, and of the functions'
// names those that an instruction calls (call, return_call) or takes as a
// reference (ref.func), or that the start field names.
struct NameUses {
  std::unordered_map<std::string, unsigned> count;
  std::unordered_map<std::string, bool> called;
};
NameUses name_uses(std::string_view text);

}  // namespace quarnel::bench
