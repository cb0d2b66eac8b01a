// Typing into valid test-suite modules key by key, as an editor sends each
// key (through the change path, from the previous state), at four places: a
// new line at the start of a function's body in the middle of the module, a
// new line at the end of the last function's body, a new function on the
// lines above the module's ")", and a new function at the end of a file whose
// module is not closed yet; once with an editor that closes no parenthesis
// and once with one that pairs them. At every key:
// - the outline is the module's own (the new function aside);
// - the errors and warnings outside the edited function are the module's
//   own, where it had them;
// - completion and signature help at the cursor answer what they answer at
//   the same place in the text completed with a name ("$" + "zz") and closed.
// It also counts the keys after which the delayed run would add the strict
// parse's error beside the server's own syntax errors.
// The share of keys at which all hold must be 99% or more for each place and
// editing mode. A few modules are typed into by default;
// QUARNEL_TYPING_FIGURES=all types into every eligible module (a long run)
// and prints the figures.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <tuple>
#include <vector>

#include "features/completion.h"
#include "features/document_symbols.h"
#include "features/signature.h"
#include "native/server/delayed_diagnostics.h"
#include "native/server/parse_pipeline.h"
#include "native/server/positions.h"
#include "native/server/request_frame.h"
#include "recovery/corpus_functions.h"
#include "parser/module_symbols.h"
#include "support/script_modules.h"
#include "utils/node.h"
#include "utils/text_edit.h"

namespace quarnel {
namespace {

enum class Place { Middle, Last, BeforeModuleEnd, UnclosedEnd };
constexpr Place PLACES[] = {Place::Middle, Place::Last, Place::BeforeModuleEnd, Place::UnclosedEnd};

const char* place_name(Place place) {
  switch (place) {
    case Place::Middle: return "a middle function";
    case Place::Last: return "the last function";
    case Place::BeforeModuleEnd: return "a new function above the module's )";
    case Place::UnclosedEnd: return "a new function at the end of an unclosed file";
  }
  return "";
}

// How the lines of the text and of what is typed are indented. `Flush`
// is an editor that gives a new line the previous line's indentation: a new
// function's body lines stand at its "(func" line's column. (Inside a body
// that is already there, such an editor types what `Blanks` types.)
enum class Indentation { Blanks, TabStops, TabPerLevel, TabsTypedIntoBlanks, Flush };
constexpr Indentation INDENTATIONS[] = {Indentation::Blanks, Indentation::TabStops, Indentation::TabPerLevel,
                                        Indentation::TabsTypedIntoBlanks, Indentation::Flush};

bool types_into(Indentation style, Place place) {
  return style != Indentation::Flush || place == Place::BeforeModuleEnd || place == Place::UnclosedEnd;
}

const char* indentation_name(Indentation indentation) {
  switch (indentation) {
    case Indentation::Blanks: return "blanks";
    case Indentation::TabStops: return "tab stops of 8";
    case Indentation::TabPerLevel: return "a tab per level";
    case Indentation::TabsTypedIntoBlanks: return "a tab per level typed among blanks";
    case Indentation::Flush: return "lines flush with the field";
  }
  return "";
}

// The indentation of `columns` columns (of blanks) in a style: the columns
// an editor shows stay in the same order, so the text nests as before.
std::string indentation_of(std::size_t columns, Indentation style) {
  switch (style) {
    case Indentation::Blanks: return std::string(columns, ' ');
    case Indentation::TabPerLevel:
    case Indentation::TabsTypedIntoBlanks: return std::string(columns / 2, '\t') + std::string(columns % 2, ' ');
    case Indentation::TabStops: return std::string(columns / 8, '\t') + std::string(columns % 8, ' ');
    case Indentation::Flush: return std::string(std::min<std::size_t>(columns, 2), ' ');  // a field's column
  }
  return "";
}

// The text with the blanks that indent its lines (all but the first unless
// `first_line` holds) written in `style`, and a function that moves an offset
// of the text to the rewritten one. Offsets inside an indentation move to its
// start.
struct Reindented {
  std::string text;
  std::vector<std::pair<std::size_t, std::int64_t>> shifts;  // from an offset on, how far it moves

  std::uint32_t moved(std::size_t offset) const {
    std::int64_t shift = 0;
    for (const auto& [from, by] : shifts)
      if (from <= offset) shift = by;
    return static_cast<std::uint32_t>(static_cast<std::int64_t>(offset) + shift);
  }
};

Reindented reindented(std::string_view text, Indentation style, bool first_line) {
  Reindented out;
  std::int64_t shift = 0;
  std::size_t pos = 0;
  bool leading = first_line;
  while (pos < text.size()) {
    if (leading) {
      std::size_t end = pos;
      std::size_t columns = 0;
      for (; end < text.size() && (text[end] == ' ' || text[end] == '\t'); ++end)
        columns = text[end] == '\t' ? (columns / 8 + 1) * 8 : columns + 1;
      const std::string written = indentation_of(columns, style);
      out.text += written;
      shift += static_cast<std::int64_t>(written.size()) - static_cast<std::int64_t>(end - pos);
      out.shifts.emplace_back(end, shift);
      pos = end;
      leading = false;
      continue;
    }
    out.text += text[pos];
    leading = text[pos] == '\n';
    ++pos;
  }
  return out;
}

struct FunctionSite {
  std::uint32_t start = 0;
  std::uint32_t end = 0;         // past its ")"
  std::uint32_t body_start = 0;  // its first instruction
  std::uint32_t indent = 0;      // the column of its first instruction
  std::optional<std::string> variable;  // a named parameter or local
};

struct Eligible {
  std::string where;
  std::string text;
  std::vector<FunctionSite> functions;  // named, with a body, in text order
  std::string callee;                   // a named function
  std::uint32_t module_close = 0;       // the module's ")"
};

// The column at which an editor shows `offset` (tab stops of 8).
std::uint32_t display_column(std::string_view text, std::size_t offset) {
  std::size_t start = offset;
  while (start > 0 && text[start - 1] != '\n') --start;
  std::uint32_t column = 0;
  for (std::size_t i = start; i < offset; ++i) column = text[i] == '\t' ? (column / 8 + 1) * 8 : column + 1;
  return column;
}

// Valid, error-free test-suite modules (one module each) with three or more
// named functions with a body.
std::vector<Eligible> eligible_modules() {
  std::vector<Eligible> found;
  recovery_test::for_each_error_free_module([&](const test_support::ScriptModule& module, TSNode root) {
    const std::optional<TSNode> module_node = find_child_by_kind(root, "module");
    if (!module_node) return;
    Eligible e{module.file + ":" + std::to_string(module.line), module.text, {}, {}, 0};
    for_each_child(*module_node, [&](TSNode field) {
      for_each_child(field, [&](TSNode f) {
        if (node_kind(f) != "module_field_func") return;
        const std::optional<TSNode> name = find_child_by_kind(f, "identifier");
        const std::optional<TSNode> body = find_child_by_kind(f, "instr_list");
        if (!name || !body) return;
        // The new line is indented as the body's first line, or deeper
        // than the function when the body starts on the header's line.
        const bool own_line = ts_node_start_point(*body).row > ts_node_start_point(f).row;
        FunctionSite site{ts_node_start_byte(f), ts_node_end_byte(f), ts_node_start_byte(*body),
                          own_line ? display_column(module.text, ts_node_start_byte(*body))
                                   : display_column(module.text, ts_node_start_byte(f)) + 2,
                          std::nullopt};
        // A named parameter or local.
        for_each_child(f, [&](TSNode group) {
          const std::string_view kind = node_kind(group);
          if (site.variable || (kind != "func_type_params" && kind != "func_locals")) return;
          for_each_descendant(group, [&](TSNode n) {
            if (!site.variable && node_kind(n) == "identifier") site.variable = std::string(node_text(n, module.text));
            return !site.variable;
          });
        });
        if (e.callee.empty()) e.callee = std::string(node_text(*name, module.text));
        e.functions.push_back(site);
      });
    });
    if (e.functions.size() < 3) return;
    const std::size_t close = e.text.find_last_of(')');
    if (close == std::string::npos) return;
    e.module_close = static_cast<std::uint32_t>(close);
    found.push_back(std::move(e));
  });
  return found;
}

// What is typed where: the text before, the insertion point, what is typed
// there, the edited function (its span in the text before; for a new one,
// the insertion point alone).
struct Typing {
  std::string before;
  std::uint32_t at = 0;
  std::string typed;
  std::uint32_t function_start = 0;
  std::uint32_t function_end = 0;
};

// Its lines are indented up to 8 columns, where an editor with tab stops
// writes a tab.
std::string new_function(const Eligible& m) {
  return "\n  (func $fresh (param $p i32) (result i32)\n    (local $q i32)\n    (local.set $q (call " + m.callee +
         " (local.get $p)))\n    (block $done\n      (loop $again\n        (br_if $done (i32.eqz (local.get $q)))\n"
         "        (local.set $q (i32.sub (local.get $q) (i32.const 1)))\n        (br $again)))\n    (local.get $q))";
}

Typing typing_at(const Eligible& m, Place place, Indentation style) {
  Typing t;
  switch (place) {
    case Place::Middle:
    case Place::Last: {
      const FunctionSite& f = place == Place::Middle ? m.functions[m.functions.size() / 2] : m.functions.back();
      const std::string variable = f.variable ? "(local.get " + *f.variable + ")" : "(i32.const 1)";
      const std::string indent(f.indent, ' ');
      const std::string expression = "(block $exit\n" + indent + "  (loop $again\n" + indent +
                                     "    (br_if $exit (i32.eqz " + variable + "))\n" + indent + "    (drop (call " +
                                     m.callee + " " + variable + "))\n" + indent + "    (br $again)))";
      t.before = m.text;
      if (place == Place::Middle) {
        t.at = f.body_start;
        t.typed = expression + "\n" + indent;
      } else {
        t.at = f.end - 1;  // before the function's ")"
        t.typed = "\n" + indent + expression;
      }
      t.function_start = f.start;
      t.function_end = f.end;
      break;
    }
    case Place::BeforeModuleEnd: {
      // Typed at the end of the line above the module's ")", which stands
      // on a line of its own (put there first when it does not).
      t.before = m.text;
      std::size_t line_end = t.before.rfind('\n', m.module_close);
      const bool own_line = line_end != std::string::npos &&
                            t.before.find_first_not_of(" \t", line_end + 1) == m.module_close;
      if (!own_line) {
        t.before.insert(m.module_close, "\n");
        line_end = m.module_close;
      }
      t.at = static_cast<std::uint32_t>(line_end);
      t.typed = new_function(m);
      t.function_start = t.function_end = t.at;
      break;
    }
    case Place::UnclosedEnd: {
      std::string open = m.text.substr(0, m.module_close);
      while (!open.empty() && (open.back() == ' ' || open.back() == '\n' || open.back() == '\t')) open.pop_back();
      t.before = open;
      t.at = static_cast<std::uint32_t>(open.size());
      t.typed = new_function(m);
      t.function_start = t.function_end = t.at;
      break;
    }
  }
  if (style == Indentation::Blanks) return t;
  if (style != Indentation::TabsTypedIntoBlanks && style != Indentation::Flush) {
    const Reindented before = reindented(t.before, style, true);
    t.at = before.moved(t.at);
    t.function_start = before.moved(t.function_start);
    t.function_end = before.moved(t.function_end);
    t.before = before.text;
  }
  t.typed = reindented(t.typed, style, false).text;
  return t;
}

// The keys that type `typed`: one character each, but a line break with the
// indentation after it (an editor indents the new line itself).
std::vector<std::string> keys_of(std::string_view typed) {
  std::vector<std::string> keys;
  for (std::size_t i = 0; i < typed.size();) {
    std::size_t n = 1;
    if (typed[i] == '\n')
      while (i + n < typed.size() && (typed[i + n] == ' ' || typed[i + n] == '\t')) ++n;
    keys.emplace_back(typed.substr(i, n));
    i += n;
  }
  return keys;
}

DocumentState new_state(std::string text) {
  DocumentState state;
  state.uri = state.key = "file:///typing.wat";
  state.generation = 1;
  state.text = std::make_shared<const std::string>(std::move(text));
  state.lines = std::make_shared<const LineStarts>(build_line_starts(*state.text));
  parse_document(state, nullptr);
  return state;
}

// A finding as compared: its message and its byte span in the text before
// the typing.
using Finding = std::tuple<std::string, std::uint64_t, std::uint64_t>;

// The errors and warnings of a state outside [from, to) (with `to` itself
// when `up_to_end`: what is found right after a new function is its own,
// as the ")" of a module it is typed into the end of), their offsets moved
// back over `shift` bytes typed at `to` - `shift`.
std::vector<Finding> findings_outside(const DocumentState& state, std::uint64_t from, std::uint64_t to,
                                      std::uint64_t shift, bool up_to_end) {
  std::vector<Finding> found;
  const std::string& text = *state.text;
  for (const auto* list : {&state.syntax, &state.semantic}) {
    for (const lsp::Diagnostic& d : *list) {
      if (d.severity > 2) continue;
      std::uint64_t start = position_to_offset(text, d.range.start);
      std::uint64_t end = position_to_offset(text, d.range.end);
      if (start >= from && (start < to || (up_to_end && start == to))) continue;
      if (start >= to) start -= shift;
      if (end >= to) end -= shift;
      found.emplace_back(d.message, start, end);
    }
  }
  std::sort(found.begin(), found.end());
  return found;
}

// An outline entry as compared: its name, kind, detail and start in the
// text before the typing.
using Entry = std::tuple<std::string, std::uint32_t, std::string, std::uint64_t>;

// The entries outside [from, to) (those of a new function), with the
// entry of an edited function that starts at `edited_start` (NO_ENTRY for
// none) kept by name and kind only.
constexpr std::uint64_t NO_ENTRY = ~std::uint64_t{0};

std::vector<Entry> outline_outside(const DocumentState& state, std::uint64_t from, std::uint64_t to,
                                   std::uint64_t shift, std::uint64_t edited_start) {
  std::vector<Entry> entries;
  const RequestContext context = document_context(*state.text, state.tree.get(), *state.modules);
  for (const SymbolNode& node : document_symbols(context)) {
    std::uint64_t start = state.lines->starts[node.range.start_line] + node.range.start_character;
    const bool edited = start == edited_start;
    if (!edited && start >= from && start < to) continue;  // the new function
    if (start >= to) start -= shift;
    entries.emplace_back(node.name, static_cast<std::uint32_t>(node.kind), edited ? "" : node.detail.value_or(""),
                         start);
  }
  return entries;
}

struct Answers {
  std::vector<CompletionEntry> completion;
  std::optional<std::string> signature;  // the label and the active parameter
};

Answers answers_at(const DocumentState& state, lsp::Position position) {
  Answers a;
  RequestContext context = context_at(*state.text, *state.lines, state.tree.get(), *state.modules, position);
  context.recovery = state.tree.recovery();
  if (!context.module) return a;
  a.completion = completions(context);
  // An item replaces the word at the cursor, which in the completed text
  // runs on past it ("$zz"): the edits are compared up to the cursor.
  for (CompletionEntry& entry : a.completion)
    if (entry.text_edit && entry.text_edit->range.end_line == context.cursor.line &&
        entry.text_edit->range.end_character > context.cursor.column)
      entry.text_edit->range.end_character = context.cursor.column;
  if (std::optional<SignatureHelp> help = signature_help(context))
    a.signature = help->signatures.at(0).label + " @" + std::to_string(help->active_parameter);
  return a;
}

struct Figures {
  unsigned keys = 0;
  unsigned outline = 0;
  unsigned findings = 0;
  unsigned completion = 0;
  unsigned signature = 0;
  unsigned all = 0;
  // Keys after which the server reports a syntax error, and among them
  // those after which the delayed run would add the strict parse's error
  // (and would add it if it did not leave out the one in the place of a
  // syntax error before it).
  unsigned with_syntax_error = 0;
  unsigned strict_added = 0;
  unsigned strict_found = 0;
  std::vector<std::string> failures;  // a few, to show

  double share(unsigned n) const { return keys ? 100.0 * n / keys : 100.0; }
};

void type_into(const Eligible& m, Place place, Indentation style, bool paired, Figures& figures) {
  const Typing t = typing_at(m, place, style);
  const bool new_fn = place == Place::BeforeModuleEnd || place == Place::UnclosedEnd;

  DocumentState state = new_state(t.before);
  const std::vector<Finding> expected_findings =
      findings_outside(state, t.function_start, new_fn ? t.function_start : t.function_end, 0, new_fn);
  const std::uint64_t edited_start = new_fn ? NO_ENTRY : t.function_start;
  const std::vector<Entry> expected_outline = outline_outside(state, t.at, t.at, 0, edited_start);

  std::string text = t.before;
  std::uint32_t cursor = t.at;
  std::string typed_so_far;  // the keys typed, as the user typed them
  for (const std::string& key : keys_of(t.typed)) {
    typed_so_far += key;
    std::string insert = key;
    if (paired && key == ")" && text[cursor] == ')') {
      ++cursor;  // typed over the ")" the editor put there
      continue;
    }
    if (paired && key == "(") insert = "()";
    TreeHandle edited_tree = state.tree;
    LineStarts lines = *state.lines;
    edited_tree.edit(apply_range_change(text, lines, cursor, cursor, insert));
    cursor += static_cast<std::uint32_t>(key.size());
    DocumentState next;
    next.uri = next.key = state.uri;
    next.generation = state.generation + 1;
    next.text = std::make_shared<const std::string>(text);
    next.lines = std::make_shared<const LineStarts>(std::move(lines));
    parse_document(next, &edited_tree, &state);
    state = std::move(next);

    // The typed text occupies [t.at, t.at + typed) once complete; while it
    // is typed, what stands between t.at and the cursor (and the closers an
    // editor added after it) is the edited region.
    const std::uint64_t grown = text.size() - t.before.size();
    const std::uint64_t region_end = new_fn ? t.at + grown : t.function_end + grown;
    const std::uint64_t region_start = new_fn ? t.at : t.function_start;
    ++figures.keys;
    const bool outline_ok =
        outline_outside(state, t.at, t.at + grown, grown, edited_start) == expected_outline;
    const bool findings_ok = findings_outside(state, region_start, region_end, grown, new_fn) == expected_findings;

    // The same place in the text completed with a name and closed.
    std::string completed = text;
    std::size_t at = cursor;
    if (text[cursor - 1] == '$') completed.insert(at, "zz"), at += 2;
    if (!paired) {
      int open = 0;
      for (char c : typed_so_far) open += c == '(' ? 1 : c == ')' ? -1 : 0;
      completed.insert(at, std::string(static_cast<std::size_t>(std::max(open, 0)), ')'));
    }
    const DocumentState reference = new_state(completed);
    const TextPoint point = point_at_offset(text, cursor);
    const lsp::Position position{point.line, point.column};
    const Answers got = answers_at(state, position);
    const Answers want = answers_at(reference, position);
    const bool completion_ok = got.completion == want.completion;
    const bool signature_ok = got.signature == want.signature;

    if (!state.syntax.empty()) {
      ++figures.with_syntax_error;
      figures.strict_added += delayed_reference_diagnostic(state).has_value();
      figures.strict_found += reference_parser_diagnostic(*state.text).has_value();
    }
    figures.outline += outline_ok;
    figures.findings += findings_ok;
    figures.completion += completion_ok;
    figures.signature += signature_ok;
    const bool all = outline_ok && findings_ok && completion_ok && signature_ok;
    figures.all += all;
    if (!all && figures.failures.size() < 6) {
      std::string why = std::string(outline_ok ? "" : " outline") + (findings_ok ? "" : " findings") +
                        (completion_ok ? "" : " completion") + (signature_ok ? "" : " signature");
      figures.failures.push_back(m.where + (paired ? " paired" : " plain") + ", " + indentation_name(style) +
                                 ", after \"" + typed_so_far + "\":" + why);
    }
  }
}

TEST(Typing, EveryKeyKeepsTheRestOfTheModuleAndAnswersAsTheCompletedText) {
  const char* run = std::getenv("QUARNEL_TYPING_FIGURES");
  const bool every = run && std::string_view(run) == "all";
  std::vector<Eligible> modules = eligible_modules();
  ASSERT_GT(modules.size(), 20u);
  if (!every) {
    // A few modules spread over the suite.
    std::vector<Eligible> some;
    for (std::size_t i = 0; i < 4; ++i) some.push_back(std::move(modules[i * modules.size() / 4 + modules.size() / 8]));
    modules = std::move(some);
  }
  std::map<std::tuple<Indentation, bool, Place>, Figures> figures;
  for (const Eligible& m : modules)
    for (Indentation style : INDENTATIONS)
      for (bool paired : {false, true})
        for (Place place : PLACES)
          if (types_into(style, place)) type_into(m, place, style, paired, figures[{style, paired, place}]);

  std::printf("%zu modules\n", modules.size());
  for (Indentation style : INDENTATIONS) {
    for (bool paired : {false, true}) {
      for (Place place : PLACES) {
        if (!types_into(style, place)) continue;
        const Figures& f = figures[{style, paired, place}];
        std::printf(
            "%s, %s, %s: %u keys; all %.1f%%, outline %.1f%%, findings %.1f%%, completion %.1f%%, signature %.1f%%\n",
            indentation_name(style), paired ? "paired parentheses" : "plain typing", place_name(place), f.keys,
            f.share(f.all), f.share(f.outline), f.share(f.findings), f.share(f.completion), f.share(f.signature));
        std::printf("    after %u keys with a syntax error the delayed run adds the strict parse's error %u times "
                    "(it has one %u times)\n",
                    f.with_syntax_error, f.strict_added, f.strict_found);
        for (const std::string& failure : f.failures) std::printf("    %s\n", failure.c_str());
        EXPECT_GE(f.share(f.all), 99.0) << indentation_name(style) << (paired ? ", paired, " : ", plain, ")
                                        << place_name(place);
      }
    }
  }
}

}  // namespace
}  // namespace quarnel
