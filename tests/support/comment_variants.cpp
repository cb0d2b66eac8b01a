/*
 * Produces respaced forms of WebAssembly text for tests, and strips source positions from symbol
 * tables so that analyses of those forms can be compared with the original. One scanner copies
 * strings, line and block comments and annotations unchanged, and hands every run of blanks and
 * every other character to caller-supplied writers. The public rewrites supply writers that either
 * insert an extra form at each blank run (optionally at each parenthesis too) or drop blanks next
 * to parentheses. analyse_without_positions parses a text and records whether its tree has an
 * error, its semantic findings and its symbol tables with positions cleared.
 */
#include "support/comment_variants.h"

#include "diagnostics_core/diagnostics.h"
#include "parser/module_symbols.h"
#include "support/parsed.h"

namespace quarnel::test_support {

namespace {

bool is_blank(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }

// The index just after the string, comment or annotation that starts at
// `i`, or `i` when none does.
std::size_t skip_whole(std::string_view t, std::size_t i) {
  // A backslash skips the character after it, so an escaped quote does not end the string; an
  // unterminated string runs to the end of the text.
  if (t[i] == '"') {
    std::size_t j = i + 1;
    while (j < t.size() && t[j] != '"') j += t[j] == '\\' ? 2 : 1;
    return std::min(j + 1, t.size());
  }
  // Stops before the newline, leaving it to the blank handling of the scanner.
  if (t.substr(i, 2) == ";;") {
    std::size_t end = t.find('\n', i);
    return end == std::string_view::npos ? t.size() : end;
  }
  if (t.substr(i, 2) == "(;") {
    // Block comments nest, so "(; (; ;) ;)" ends only at the second closer; an unclosed one runs
    // to the end of the text.
    int depth = 0;
    std::size_t j = i;
    while (j < t.size()) {
      if (t.substr(j, 2) == "(;") {
        ++depth;
        j += 2;
      } else if (t.substr(j, 2) == ";)") {
        j += 2;
        if (--depth == 0) break;
      } else {
        ++j;
      }
    }
    return j;
  }
  if (t.substr(i, 2) == "(@") {
    int depth = 0;
    std::size_t j = i;
    while (j < t.size()) {
      // Strings and comments inside an annotation are skipped whole, so parentheses within them
      // don't change the depth.
      if (t[j] == '"' || t.substr(j, 2) == "(;" || t.substr(j, 2) == ";;") {
        j = skip_whole(t, j);
        continue;
      }
      if (t[j] == '(') ++depth;
      if (t[j] == ')' && --depth == 0) return j + 1;
      ++j;
    }
    return j;
  }
  return i;
}

template <typename Entry>
void clear_entries(std::vector<Entry>& entries) {
  for (Entry& entry : entries) {
    entry.name_range.reset();
    entry.start_line = 0;
    entry.range = {};
  }
}

void clear_variables(std::vector<Variable>& variables) {
  for (Variable& variable : variables) {
    variable.name_range.reset();
    variable.range.reset();
  }
}

}  // namespace

namespace {

// The text written again: strings, comments and annotations as they are,
// each run of blanks as `blanks`(out, whether it held a line end, the next
// character or 0) writes it, every other character as `other`(out, it).
template <typename Blanks, typename Other>
std::string rewrite(std::string_view text, Blanks&& blanks, Other&& other) {
  std::string out;
  std::size_t i = 0;
  while (i < text.size()) {
    if (std::size_t end = skip_whole(text, i); end != i) {
      out.append(text.substr(i, end - i));
      i = end;
    } else if (is_blank(text[i])) {
      bool line_end = false;
      while (i < text.size() && is_blank(text[i])) line_end |= text[i++] == '\n';
      // A whole run of blanks produces one call, and the next character is passed so a writer can
      // look ahead.
      blanks(out, line_end, i < text.size() ? text[i] : '\0');
    } else {
      other(out, text[i++]);
    }
  }
  return out;
}

bool is_parenthesis(char c) { return c == '(' || c == ')'; }

}  // namespace

std::string with_extras_between_tokens(std::string_view text, std::string_view extra, bool at_parentheses) {
  // After a line comment the next token must start on a new line, or the comment would swallow it.
  const std::string_view after = extra.starts_with(";;") ? "\n" : " ";
  return rewrite(
      text,
      [&](std::string& out, bool line_end, char) { out.append(" ").append(extra).append(line_end ? "\n" : after); },
      [&](std::string& out, char c) {
        if (c == '(' && at_parentheses)
          out.append("( ").append(extra).append(after);
        else if (c == ')' && at_parentheses)
          out.append(" ").append(extra).append(after).append(")");
        else
          out += c;
      });
}

std::string without_blanks_at_parentheses(std::string_view text) {
  return rewrite(
      text,
      [](std::string& out, bool line_end, char next) {
        // A line end is kept as one newline; otherwise a single space is written only when neither
        // neighbour is a parenthesis, so "(module (func) )" becomes "(module(func))".
        if (line_end)
          out += '\n';
        else if (!is_parenthesis(next) && (out.empty() || !is_parenthesis(out.back())))
          out += ' ';
      },
      [](std::string& out, char c) { out += c; });
}

std::vector<TextVariant> spacing_variants(std::string_view text) {
  std::vector<TextVariant> variants;
  for (std::string_view extra : EXTRA_FORMS)
    variants.push_back({std::string(extra), with_extras_between_tokens(text, extra)});
  variants.push_back({"(;c;) at blanks only", with_extras_between_tokens(text, "(;c;)", false)});
  variants.push_back({"no blank next to a parenthesis", without_blanks_at_parentheses(text)});
  return variants;
}

// Taken by value and returned with every range, line and byte offset cleared, along with the
// function docs, so that tables from differently spaced texts can compare equal.
SymbolTable without_positions(SymbolTable table) {
  for (FunctionEntry& function : table.functions) {
    clear_variables(function.params);
    clear_variables(function.locals);
    for (BlockLabel& label : function.labels) {
      label.name_range.reset();
      label.start_line = 0;
      label.range = {};
    }
    function.doc.reset();
    function.name_range.reset();
    function.start_byte = function.end_byte = 0;
    function.start_line = function.end_line = 0;
    function.range = {};
  }
  clear_entries(table.globals);
  clear_entries(table.tables);
  clear_entries(table.memories);
  clear_entries(table.types);
  for (TypeEntry& type : table.types) type.parent_range.reset();
  clear_entries(table.tags);
  clear_entries(table.data);
  clear_entries(table.elems);
  return table;
}

TextAnalysis analyse_without_positions(const std::string& text) {
  const Tree tree = parse_tree(text);
  TextAnalysis analysis;
  analysis.syntax_error = ts_node_has_error(ts_tree_root_node(tree.get()));
  std::vector<ModuleSymbols> modules = collect_module_symbols(tree.get(), text);
  for (const DiagnosticRecord& finding : compute_semantic_diagnostics(tree.get(), text, modules))
    analysis.findings.push_back(
        {static_cast<int>(finding.severity), std::string(finding.code.value_or("")), finding.message});
  for (ModuleSymbols& module : modules) analysis.tables.push_back(without_positions(std::move(module.table)));
  return analysis;
}

}  // namespace quarnel::test_support
