/*
 * Finds the text modules of WebAssembly script files with a small scanner that knows only strings,
 * line comments, nested block comments and parentheses. top_level_modules walks a script and gives
 * each top-level "(" to form_end to cut out the whole form. take_text_module then reads the form's
 * first words through leading_atoms to decide whether to keep it, and may blank a word in place.
 * testsuite_modules collects the .wast files under a directory, sorts them, and joins their
 * modules, each tagged with its relative path. Each skip helper returns the index just past what
 * it skipped, or s.size() when the text ends first.
 */
#include "wast_modules.h"

#include <algorithm>
#include <cctype>
#include <filesystem>

#include "grammar/support.h"

namespace quarnel::grammar_test {

namespace {

// Skips a string starting at `i` (on its opening quote); returns the index
// after the closing quote.
size_t skip_string(const std::string& s, size_t i) {
  // A backslash skips the character after it, so an escaped "\"" does not close the string; an
  // unclosed string runs to the end of the text.
  for (++i; i < s.size(); ++i) {
    if (s[i] == '\\') ++i;
    else if (s[i] == '"') return i + 1;
  }
  return s.size();
}

// Skips a block comment starting at `i` (on "(;"); returns the index after it.
size_t skip_block_comment(const std::string& s, size_t i) {
  // `i` starts on "(;", so depth becomes 1 at once, and nesting is followed. For example, "(; a (;
  // b ;) c ;)" ends only after its last ";)".
  int depth = 0;
  while (i < s.size()) {
    if (s.compare(i, 2, "(;") == 0) {
      depth++;
      i += 2;
    } else if (s.compare(i, 2, ";)") == 0) {
      i += 2;
      if (--depth == 0) return i;
    } else {
      ++i;
    }
  }
  return s.size();
}

size_t skip_line_comment(const std::string& s, size_t i) {
  // This returns the index of the "\n" itself, and the caller steps past it. A lone "\r" does not
  // end the comment here.
  size_t end = s.find('\n', i);
  return end == std::string::npos ? s.size() : end;
}

// Index after the form that opens at `i`.
size_t form_end(const std::string& s, size_t i) {
  // Strings and comments are skipped before any parenthesis is counted, so "(data \")\")" ends
  // after its last ")". "(;" is tested before "(" so that a block comment never counts as an
  // opening.
  int depth = 0;
  while (i < s.size()) {
    char c = s[i];
    if (c == '"') {
      i = skip_string(s, i);
    } else if (s.compare(i, 2, "(;") == 0) {
      i = skip_block_comment(s, i);
    } else if (s.compare(i, 2, ";;") == 0) {
      i = skip_line_comment(s, i);
    } else if (c == '(') {
      depth++;
      ++i;
    } else if (c == ')') {
      ++i;
      if (--depth == 0) return i;
    } else {
      ++i;
    }
  }
  return s.size();
}

struct Atom {
  size_t offset;
  std::string text;
};

// The first words of a form: enough to see what kind of module it is.
std::vector<Atom> leading_atoms(const std::string& form) {
  std::vector<Atom> atoms;
  // Starting at 1 skips the form's own "(". Reading stops after four atoms or at the first nested
  // form or string, so only the leading keywords are seen.
  size_t i = 1;
  while (i < form.size() && atoms.size() < 4) {
    char c = form[i];
    if (std::isspace(static_cast<unsigned char>(c))) {
      ++i;
    } else if (form.compare(i, 2, ";;") == 0) {
      i = skip_line_comment(form, i);
    } else if (form.compare(i, 2, "(;") == 0) {
      i = skip_block_comment(form, i);
    } else if (c == '(' || c == ')' || c == '"') {
      break;
    } else {
      size_t start = i;
      // An atom runs to white space or a parenthesis, so "$m(func" yields "$m".
      while (i < form.size() && !std::isspace(static_cast<unsigned char>(form[i])) && form[i] != '(' &&
             form[i] != ')')
        ++i;
      atoms.push_back({start, form.substr(start, i - start)});
    }
  }
  return atoms;
}

// Whether a form is a module written as text. The "definition" keyword of a
// script's module definition is blanked out, leaving the module it defines.
bool take_text_module(std::string& form) {
  std::vector<Atom> atoms = leading_atoms(form);
  if (atoms.empty() || atoms[0].text != "module") return false;
  // "module instance" is a script command, not a module text.
  if (atoms.size() > 1 && atoms[1].text == "instance") return false;
  size_t next = 1;
  const bool definition = next < atoms.size() && atoms[next].text == "definition";
  if (definition) next++;
  // Atoms are never empty, so text[0] is defined; this step skips an optional "$name".
  if (next < atoms.size() && atoms[next].text[0] == '$') next++;
  if (next < atoms.size() && (atoms[next].text == "binary" || atoms[next].text == "quote")) return false;
  // The word is overwritten with the same number of spaces, which keeps every offset and the line
  // count unchanged: "(module definition $m" becomes "(module            $m".
  if (definition) form.replace(atoms[1].offset, atoms[1].text.size(), atoms[1].text.size(), ' ');
  return true;
}

}  // namespace

std::vector<WastModule> top_level_modules(const std::string& file, const std::string& script) {
  std::vector<WastModule> modules;
  size_t i = 0;
  while (i < script.size()) {
    if (script.compare(i, 2, "(;") == 0) {
      i = skip_block_comment(script, i);
    } else if (script.compare(i, 2, ";;") == 0) {
      i = skip_line_comment(script, i);
    } else if (script[i] == '(') {
      size_t end = form_end(script, i);
      std::string form = script.substr(i, end - i);
      if (take_text_module(form)) {
        unsigned line = 1 + static_cast<unsigned>(std::count(script.begin(), script.begin() + i, '\n'));
        modules.push_back({file, line, form});
      }
      // The whole form is skipped, so a "(module" nested inside another command is never
      // collected.
      i = end;
    } else {
      ++i;
    }
  }
  return modules;
}

std::vector<WastModule> testsuite_modules(const std::string& dir) {
  std::vector<std::filesystem::path> files;
  for (const auto& item : std::filesystem::recursive_directory_iterator(dir)) {
    if (item.is_regular_file() && item.path().extension() == ".wast") files.push_back(item.path());
  }
  // Sorting gives a stable order of files, and so of modules, from run to run.
  std::sort(files.begin(), files.end());
  std::vector<WastModule> modules;
  for (const auto& path : files) {
    std::string relative = std::filesystem::relative(path, dir).string();
    for (auto& module : top_level_modules(relative, read_file(path.string()))) {
      modules.push_back(std::move(module));
    }
  }
  return modules;
}

}  // namespace quarnel::grammar_test
