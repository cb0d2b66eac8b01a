/*
 * Reads WAT text shallowly: helpers find where comments, strings and names end, and for_each_token
 * uses them to skip comments and strings while visiting names and parentheses. module_fields
 * counts parenthesis depth over those tokens to cut the module's fields, and name_uses counts each
 * name and notes the word before it.
 */
#include "generator/wat_text.h"

namespace quarnel::bench {

// Printable ASCII except space, quote, comma, semicolon and brackets.
bool name_char(char c) {
  return c > ' ' && c < 127 && c != '"' && c != ',' && c != ';' && c != '(' && c != ')' && c != '[' && c != ']' &&
         c != '{' && c != '}';
}

std::size_t line_comment_end(std::string_view text, std::size_t at) {
  const std::size_t end = text.find('\n', at);
  return end == std::string_view::npos ? text.size() : end;
}

// Each "(;" deepens and each ";)" closes one level; "(; a (; b ;) c ;)" ends after its last ";)".
// Unterminated comments run to the text's end.
std::size_t block_comment_end(std::string_view text, std::size_t at) {
  unsigned depth = 0;
  for (std::size_t i = at; i + 1 < text.size(); ++i) {
    if (text[i] == '(' && text[i + 1] == ';') {
      ++depth;
      ++i;
    } else if (text[i] == ';' && text[i + 1] == ')') {
      ++i;
      if (--depth == 0) return i + 1;
    }
  }
  return text.size();
}

// The character after a backslash is skipped, so an escaped quote never ends the string.
std::size_t string_end(std::string_view text, std::size_t at) {
  for (std::size_t i = at + 1; i < text.size(); ++i) {
    if (text[i] == '\\') {
      ++i;
    } else if (text[i] == '"') {
      return i + 1;
    }
  }
  return text.size();
}

namespace {

// The word must start the text or follow a non-name character, so "return_call" does not match
// "call", since '_' is a name character.
bool ends_with_word(std::string_view before, std::string_view word) {
  return before.ends_with(word) && (before.size() == word.size() || !name_char(before[before.size() - word.size() - 1]));
}

}  // namespace

std::vector<TextField> module_fields(std::string_view text) {
  std::vector<TextField> fields;
  unsigned depth = 0;
  bool in_module = false;
  for_each_token(text, [&](std::size_t at, std::size_t end) {
    if (text[at] == '$') {
      // Only while the newest field is open (end 0) and unnamed, and only for names directly
      // inside it.
      if (depth == 2 && !fields.empty() && fields.back().name.empty() && fields.back().end == 0) {
        // The first name of a field is its own when nothing but its keyword comes before.
        const std::size_t after_keyword = fields.back().begin + 1 + fields.back().keyword.size();
        if (text.substr(after_keyword, at - after_keyword).find_first_not_of(" \t\r\n") == std::string_view::npos)
          fields.back().name = text.substr(at, end - at);
      }
      return;
    }
    if (text[at] == '(') {
      ++depth;
      if (depth == 1 && !in_module) in_module = true;
      if (depth == 2 && in_module) {
        std::size_t word = at + 1;
        while (word < text.size() && name_char(text[word])) ++word;
        fields.push_back({at, 0, text.substr(at + 1, word - at - 1), {}});
      }
    } else if (depth > 0) {
      if (depth == 2 && in_module && !fields.empty()) fields.back().end = end;
      --depth;
    }
  });
  // A field still open at the end of the text is dropped.
  if (!fields.empty() && fields.back().end == 0) fields.pop_back();
  return fields;
}

NameUses name_uses(std::string_view text) {
  NameUses uses;
  for_each_token(text, [&](std::size_t at, std::size_t end) {
    if (text[at] != '$') return;
    std::string name(text.substr(at, end - at));
    ++uses.count[name];
    std::string_view before = text.substr(0, at);
    while (!before.empty() && (before.back() == ' ' || before.back() == '\t' || before.back() == '\n')) before.remove_suffix(1);
    if (ends_with_word(before, "call") || ends_with_word(before, "return_call") || ends_with_word(before, "ref.func") ||
        ends_with_word(before, "(start"))
      uses.called[name] = true;
  });
  return uses;
}

}  // namespace quarnel::bench
