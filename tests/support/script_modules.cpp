/*
 * Finds the text modules in WebAssembly script source and tags each with the validity the script
 * expects of it. script_modules walks the top-level forms and uses form_end to find where each one
 * closes. skip_trivia keeps parentheses inside ";;" comments, nested "(; ;)" comments and strings
 * from being counted. leading_words and text_module classify a form by its first bare words. A
 * top-level text module is expected valid, an assert_invalid wraps an invalid one, and
 * assert_trap, assert_unlinkable and assert_uninstantiable wrap valid ones. suite_modules reads
 * every .wast file under a directory in sorted order and joins their results.
 */
#include "support/script_modules.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>

namespace quarnel::test_support {

namespace {

bool at(const std::string& s, std::size_t i, const char* token) { return s.compare(i, std::char_traits<char>::length(token), token) == 0; }

// The index just after the comment, string or single character at `i`, or
// `i` itself when none of the first two starts there.
std::size_t skip_trivia(const std::string& s, std::size_t i) {
  // A line comment ends at its newline, which is left for the caller to step over; with no newline
  // it runs to the end of the text.
  if (at(s, i, ";;")) {
    std::size_t end = s.find('\n', i);
    return end == std::string::npos ? s.size() : end;
  }
  if (at(s, i, "(;")) {
    // Block comments nest, so "(; a (; b ;) c ;)" closes only at the last ";)"; an unclosed one
    // takes the rest of the text.
    int depth = 0;
    while (i < s.size()) {
      if (at(s, i, "(;")) {
        ++depth;
        i += 2;
      } else if (at(s, i, ";)")) {
        i += 2;
        if (--depth == 0) return i;
      } else {
        ++i;
      }
    }
    return s.size();
  }
  if (s[i] == '"') {
    for (++i; i < s.size(); ++i) {
      // A backslash skips the next character, so an escaped quote does not end the string.
      if (s[i] == '\\')
        ++i;
      else if (s[i] == '"')
        return i + 1;
    }
    return s.size();
  }
  return i;
}

// The index after the parenthesised form that opens at `i`.
std::size_t form_end(const std::string& s, std::size_t i) {
  // Unbalanced input yields s.size(), so the caller's scan ends instead of looping.
  int depth = 0;
  while (i < s.size()) {
    // Comments and strings are jumped over whole, so their parentheses leave depth untouched.
    std::size_t next = skip_trivia(s, i);
    if (next != i) {
      i = next;
      continue;
    }
    if (s[i] == '(') ++depth;
    if (s[i] == ')' && --depth == 0) return i + 1;
    ++i;
  }
  return s.size();
}

bool is_space(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }

// The bare words that follow the "(" of a form, up to its first nested form.
std::vector<std::pair<std::size_t, std::string>> leading_words(const std::string& s, std::size_t open,
                                                               std::size_t end) {
  std::vector<std::pair<std::size_t, std::string>> words;
  std::size_t i = open + 1;
  // Four words cover the longest prefix text_module inspects: "module", "definition", an
  // identifier and "binary" or "quote".
  while (i < end && words.size() < 4) {
    std::size_t next = skip_trivia(s, i);
    if (next != i) {
      // A string ends the word list, as a nested form does, so no word is taken from past it.
      if (s[i] == '"') break;
      i = next;
      continue;
    }
    if (is_space(s[i])) {
      ++i;
      continue;
    }
    if (s[i] == '(' || s[i] == ')') break;
    std::size_t start = i;
    while (i < end && !is_space(s[i]) && s[i] != '(' && s[i] != ')' && s[i] != '"') ++i;
    words.emplace_back(start, s.substr(start, i - start));
  }
  return words;
}

unsigned line_of(const std::string& s, std::size_t offset) {
  return 1 + static_cast<unsigned>(std::count(s.begin(), s.begin() + static_cast<std::ptrdiff_t>(offset), '\n'));
}

// The module form at [open, end) as checkable text, or nothing when it is not
// a text module.
bool text_module(const std::string& s, std::size_t open, std::size_t end, std::string& out) {
  auto words = leading_words(s, open, end);
  if (words.empty() || words[0].second != "module") return false;
  std::size_t k = 1;
  std::optional<std::size_t> definition;
  if (k < words.size() && words[k].second == "definition") definition = words[k++].first;
  if (k < words.size() && words[k].second == "instance") return false;
  if (k < words.size() && words[k].second.starts_with('$')) ++k;
  if (k < words.size() && (words[k].second == "binary" || words[k].second == "quote")) return false;
  out = s.substr(open, end - open);
  // "definition" is ten characters, so ten spaces keep every offset and line in place: "(module
  // definition $m)" becomes "(module            $m)".
  if (definition) out.replace(*definition - open, 10, std::string(10, ' '));
  return true;
}

}  // namespace

std::vector<ScriptModule> script_modules(const std::string& file, const std::string& script) {
  std::vector<ScriptModule> modules;
  std::size_t i = 0;
  while (i < script.size()) {
    std::size_t next = skip_trivia(script, i);
    if (next != i) {
      i = next;
      continue;
    }
    if (script[i] != '(') {
      ++i;
      continue;
    }
    std::size_t end = form_end(script, i);
    std::string text;
    if (text_module(script, i, end, text)) {
      modules.push_back({file, line_of(script, i), Expectation::Valid, std::move(text)});
    } else {
      auto words = leading_words(script, i, end);
      std::optional<Expectation> held;
      if (!words.empty() && words[0].second == "assert_invalid") held = Expectation::Invalid;
      // These modules validate; they fail only when linked or instantiated.
      if (!words.empty() && (words[0].second == "assert_trap" || words[0].second == "assert_unlinkable" ||
                             words[0].second == "assert_uninstantiable"))
        held = Expectation::Valid;
      // The wrapped module is the first "(" after the command word; the inner < end check keeps it
      // inside this command.
      std::size_t inner = held ? script.find('(', words[0].first) : std::string::npos;
      if (inner != std::string::npos && inner < end) {
        std::size_t inner_end = form_end(script, inner);
        if (text_module(script, inner, inner_end, text))
          modules.push_back({file, line_of(script, inner), *held, std::move(text)});
      }
    }
    // Jumping to end skips the form's inside, so nested modules are reached only through the
    // assert branch above.
    i = end;
  }
  return modules;
}

std::vector<ScriptModule> suite_modules(const std::string& dir) {
  std::vector<std::filesystem::path> files;
  for (const auto& item : std::filesystem::recursive_directory_iterator(dir))
    if (item.is_regular_file() && item.path().extension() == ".wast") files.push_back(item.path());
  // Sorting fixes the order, since directory iteration order is unspecified.
  std::sort(files.begin(), files.end());
  std::vector<ScriptModule> modules;
  for (const auto& path : files) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream content;
    content << in.rdbuf();
    // Binary mode keeps the bytes as they are, and the relative path becomes each module's file
    // name.
    for (ScriptModule& m : script_modules(std::filesystem::relative(path, dir).string(), content.str()))
      modules.push_back(std::move(m));
  }
  return modules;
}

}  // namespace quarnel::test_support
