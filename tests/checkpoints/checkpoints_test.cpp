// The checks of one function field taken again from its checkpoints after an
// edit must give, byte for byte and in the same order, the findings of a
// check of the whole field, and those the module's walk gives the unit. Each
// edit is checked from the result of the edit before, so a state carried
// wrongly shows later too. The edits are those of a user in a function:
// instructions inserted and deleted, blocks, loops, ifs, ends and elses
// typed, labels renamed, text broken and repaired, a local's type changed in
// the header, constants and mnemonics changed. The functions are long
// generated ones (checkpoints at the usual spacing and closer) and the
// largest function of each module of the WebAssembly test suite (a
// checkpoint before every item).
//
// QUARNEL_CHECKPOINT_EDITS sets the number of edits per generated function
// (100 unless set); the test-suite functions get a tenth of it.

#include <gtest/gtest.h>
#include <tree_sitter/api.h>

#include <fmt/format.h>

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include "diagnostics_core/function_checks.h"
#include "diagnostics_core/module_checks_steps.h"
#include "diagnostics_core/module_analysis.h"
#include "diagnostics_core/module_signature.h"
#include "generator/shapes.h"
#include "incremental/edit_generator.h"
#include "parser/module_symbols.h"
#include "support/parsed.h"
#include "support/script_modules.h"
#include "utils/node.h"
#include "utils/text_edit.h"

namespace quarnel {
namespace {

std::size_t setting(const char* name, std::size_t otherwise) {
  const char* set = std::getenv(name);
  return set ? std::strtoull(set, nullptr, 10) : otherwise;
}

std::vector<std::string> described(const FindingLists& lists) {
  std::vector<std::string> lines;
  for (std::size_t j = 0; j < lists.size(); ++j)
    for (const DiagnosticRecord& r : lists[j])
      lines.push_back(fmt::format("{} {}:{}-{}:{} {} {} {} {}", j, r.range.start_line, r.range.start_character,
                                  r.range.end_line, r.range.end_character, static_cast<int>(r.severity),
                                  r.code.value_or("-"), r.source, r.message));
  return lines;
}

// A text, its tree, its one module's table and signature, and what the
// checks of each unit read besides the unit.
struct Analysed {
  std::string text;
  test_support::Tree tree;
  std::vector<ModuleSymbols> modules;
  ModuleLayout layout;
  std::vector<std::unique_ptr<const UnitDeclarations>> declarations;
  std::vector<UnitEntries> entries;
  std::vector<UnitCounts> counts;
  std::unique_ptr<const ModuleSignature> signature;
  UnitLevel level;
  std::vector<TSNode> units;

  const SymbolTable& table() const { return modules.front().table; }
  UnitInput input(std::size_t k) const {
    return unit_input(layout, k, text, level, table(), entries[k], counts[k]);
  }
  FieldContext context(std::size_t k) const {
    const UnitInput unit = input(k);
    return FieldContext{.table = signature->table,
                        .atomics_note = signature->atomics_note,
                        .memory64_checks = signature->memory64_checks,
                        .level = level,
                        .declared = signature->declared,
                        .bound = signature->type_bound,
                        .ancestors = unit.ancestors,
                        .function = unit.function};
  }
};

std::optional<Analysed> analyse(std::string text, const TSTree* edited = nullptr) {
  Analysed a;
  a.text = std::move(text);
  a.tree = test_support::parse_tree(a.text, edited);
  a.modules = collect_module_symbols(a.tree.get(), a.text);
  if (a.modules.size() != 1) return std::nullopt;
  a.layout = module_layout(ts_tree_root_node(a.tree.get()));
  if (!a.layout.container) return std::nullopt;
  std::vector<const UnitDeclarations*> declared;
  for (TSNode unit : a.layout.units) {
    a.declarations.push_back(std::make_unique<const UnitDeclarations>(read_unit_declarations(unit, a.text)));
    declared.push_back(a.declarations.back().get());
  }
  a.entries = unit_entries(declared);
  a.counts = counts_before(declared);
  a.signature = std::make_unique<const ModuleSignature>(make_signature(a.table(), declared, a.entries));
  a.level = check_outside_units(a.layout, a.text, *a.signature).level;
  a.units = a.layout.units;
  return a;
}

std::optional<TSNode> function_in(TSNode unit) {
  if (node_kind(unit) == "module_field_func") return unit;
  return find_child_by_kind(unit, "module_field_func");
}

// The unit of the function with the longest body.
std::optional<std::size_t> longest_function(const Analysed& a) {
  std::optional<std::size_t> best;
  std::uint32_t longest = 0;
  for (std::size_t i = 0; i < a.units.size(); ++i) {
    const std::optional<TSNode> function = function_in(a.units[i]);
    const std::optional<TSNode> body = function ? find_child_by_kind(*function, "instr_list") : std::nullopt;
    if (!body) continue;
    const std::uint32_t length = ts_node_end_byte(*body) - ts_node_start_byte(*body);
    if (!best || length > longest) best = i, longest = length;
  }
  return best;
}

// The findings of unit `i` as one walk of it gives them, with the body
// checks riding on it and no checkpoint.
FindingLists unit_findings(const Analysed& a, std::size_t i) {
  const UnitInput unit = a.input(i);
  const ModuleSignature& signature = *a.signature;
  std::vector<TSNode> functions;
  if (node_kind(unit.node) == "module_field")
    for_each_child(unit.node, [&](TSNode field) {
      if (node_kind(field) == "module_field_func") functions.push_back(field);
    });
  ModuleBodyChecks bodies(a.text, signature.table, signature.declared, signature.type_bound, functions);
  const SubtreeVisitor visitor{unit.node, unit.level.state,
                               [&bodies](TSNode node, std::string_view kind, unsigned& checks) {
                                 return bodies.visit(node, kind, checks);
                               }};
  const UnitScope scope{unit.ancestors, unit.function};
  FindingLists lists;
  walk_tree(unit.node, a.text, signature.table, signature.atomics_note, signature.memory64_checks, lists[0],
            unit.level.also ? &visitor : nullptr, nullptr, nullptr, &scope);
  for (std::size_t j = 0; j < BODY_LIST_COUNT; ++j) lists[1 + j] = std::move(bodies.list(BodyList(j)));
  for (std::vector<DiagnosticRecord>& list : lists)
    for (DiagnosticRecord& record : list) to_unit_relative(record.range, ts_node_start_point(unit.node));
  return lists;
}

// Whether the text after the edit has the module of the text before but for
// the edited function of unit `k`: the same signature but for that
// function's entry, and the same walk into the units (what the checks of the
// function may read of the module).
bool same_module_but(const Analysed& before, const Analysed& after, std::size_t k) {
  const ModuleSignature& a = *before.signature;
  const ModuleSignature& b = *after.signature;
  const FunctionEntry* edited = before.input(k).function;
  if (!edited || a.table.functions.size() != b.table.functions.size()) return false;
  SymbolTable moved = a.table;
  const auto f = static_cast<std::size_t>(edited - before.table().functions.data());
  moved.functions[f] = b.table.functions[f];
  return moved == b.table && a.declared == b.declared && a.type_bound == b.type_bound &&
         a.imported_globals == b.imported_globals && a.atomics_note == b.atomics_note &&
         a.memory64_checks == b.memory64_checks && before.level.checked == after.level.checked &&
         before.level.also == after.level.also && before.level.state == after.level.state;
}

struct Edit {
  std::size_t start = 0;
  std::size_t end = 0;
  std::string text;
};

// Random edits of one function of a text: most inside its body.
class FunctionEditor {
 public:
  explicit FunctionEditor(std::uint64_t seed) : random_(seed) {}

  std::optional<Edit> next(std::string_view text, TSNode unit) {
    const std::size_t unit_start = ts_node_start_byte(unit);
    const std::size_t unit_end = ts_node_end_byte(unit);
    std::size_t body_start = unit_end > 0 ? unit_end - 1 : 0;
    std::size_t body_end = body_start;
    if (std::optional<TSNode> function = function_in(unit)) {
      if (std::optional<TSNode> body = find_child_by_kind(*function, "instr_list")) {
        body_start = ts_node_start_byte(*body);
        body_end = ts_node_end_byte(*body);
      }
    }
    if (!breaks_.empty() && below(4) == 0) {
      const Edit undo = breaks_.back();
      breaks_.pop_back();
      if (undo.start + undo.text.size() <= text.size() && text.compare(undo.start, undo.text.size(), undo.text) == 0)
        return Edit{undo.start, undo.start + undo.text.size(), removed_.back()};
    }
    switch (below(10)) {
      case 0:
      case 1:
      case 2: {  // an instruction, a block's start or end, a comment, on a line of its own
        static const std::vector<std::string> LINES = {
            "nop\n", "i32.const 7\n", "drop\n", "local.get 0\n", "(drop (i32.const 1))\n", "unreachable\n",
            "return\n", "br 0\n", "block $b\n", "end\n", "loop $l\n", "if (result i32)\n", "else\n", "end $b\n",
            "(block $x (br $x))\n", "(drop (i32.add (i32.add (i32.const 1))))\n", "(local.set 0 (i32.const 1))\n",
            "br $l\n", "(br_if $b (i32.const 0))\n", "(call 0)\n", ";; a note\n", "(; a block ;)\n",
            "local.get $r\n", "(local.set $x (local.get 1))\n", "i64.const 3\n", "(local.set $r (ref.func $id))\n"};
        const std::size_t at = line_start(text, body_start, body_end);
        return Edit{at, at, LINES[below(LINES.size())]};
      }
      case 3: {  // a line of the body deleted
        const std::size_t at = line_start(text, body_start, body_end);
        const std::size_t end = text.find('\n', at);
        if (end == std::string_view::npos || end >= unit_end) return std::nullopt;
        return Edit{at, end + 1, ""};
      }
      case 4: {  // a parenthesised form of the body deleted, often a local's setting
        const std::optional<std::size_t> at = find(text, body_start, body_end, below(3) ? "(" : "(local.set");
        if (!at) return std::nullopt;
        const std::size_t end = incremental::closing(text, *at);
        if (end > body_end) return std::nullopt;
        return Edit{*at, end, ""};
      }
      case 5: {  // a label or a local renamed where it is used or named
        const std::optional<std::size_t> at = find(text, unit_start, unit_end, "$");
        if (!at) return std::nullopt;
        if (below(2) == 0) return Edit{*at + 1, *at + 1, "z"};
        return Edit{*at + 1, *at + 2, ""};
      }
      case 6: {  // broken: a parenthesis typed or removed
        Edit edit;
        if (below(3) == 0) {
          const std::optional<std::size_t> at = find(text, body_start, body_end, ")");
          if (!at) return std::nullopt;
          edit = Edit{*at, *at + 1, ""};
        } else {
          const std::size_t at = body_start + below(body_end - body_start + 1);
          edit = Edit{at, at, below(2) ? "(" : ")"};
        }
        breaks_.push_back(edit);
        removed_.push_back(std::string(text.substr(edit.start, edit.end - edit.start)));
        return edit;
      }
      case 7: {  // a value type changed: in the header (a local's, a parameter's) or in the body
        const bool header = below(2) == 0;
        const std::optional<std::size_t> at =
            header ? find(text, unit_start, body_start, "i32") : find(text, body_start, body_end, "i32");
        if (!at) return std::nullopt;
        return Edit{*at, *at + 3, below(2) ? "i64" : "f32"};
      }
      case 8: {  // a digit changed
        for (int attempt = 0; attempt < 8; ++attempt) {
          const std::size_t at = body_start + below(body_end - body_start);
          if (at < text.size() && text[at] >= '0' && text[at] <= '9')
            return Edit{at, at + 1, std::string(1, text[at] == '9' ? '0' : static_cast<char>(text[at] + 1))};
        }
        return std::nullopt;
      }
      default: {  // a plain instruction made another
        const std::optional<std::size_t> at = find(text, body_start, body_end, "local.get");
        if (!at) return std::nullopt;
        return Edit{*at, *at + 9, below(2) ? "local.tee" : "global.get"};
      }
    }
  }

 private:
  std::size_t below(std::size_t bound) { return bound == 0 ? 0 : random_() % bound; }

  // A random occurrence of `what` in [from, to), or none.
  std::optional<std::size_t> find(std::string_view text, std::size_t from, std::size_t to, std::string_view what) {
    if (from >= to) return std::nullopt;
    const std::size_t begin = from + below(to - from);
    std::size_t at = text.find(what, begin);
    if (at == std::string_view::npos || at + what.size() > to) at = text.find(what, from);
    if (at == std::string_view::npos || at + what.size() > to) return std::nullopt;
    return at;
  }

  // The start of a random line in [from, to], or `from`.
  std::size_t line_start(std::string_view text, std::size_t from, std::size_t to) {
    const std::optional<std::size_t> newline = find(text, from, to, "\n");
    return newline ? *newline + 1 : from;
  }

  std::mt19937_64 random_;
  std::vector<Edit> breaks_;
  std::vector<std::string> removed_;
};

// An edit of the function of unit `k` applied to `before`: the new text
// analysed (parsed from the old tree with the edit recorded), the unit
// checked whole and from `previous`, its checks before the edit, given where
// the trees differ as `ranges` finds it.
struct Rechecked {
  Analysed after;
  FunctionChecks whole;
  FunctionChecks partial;
};

// None when the edit leaves the unit's place or the rest of the module
// otherwise than moved (the unit is then no longer the one edited).
enum class Ranges { ITEMS, TREE_SITTER };

std::optional<Rechecked> recheck_after(const Analysed& before, std::size_t k, const FunctionChecks& previous,
                                       const Edit& edit, std::uint32_t spacing, Ranges ranges = Ranges::ITEMS) {
  const TSNode old_unit = before.units[k];
  std::string text_after = before.text;
  const TSInputEdit input = apply_range_change(text_after, edit.start, edit.end, edit.text);
  TSTree* edited = ts_tree_copy(before.tree.get());
  ts_tree_edit(edited, &input);
  std::optional<Analysed> next = analyse(std::move(text_after), edited);
  const std::optional<TSNode> old_function = function_in(old_unit);
  if (!next || !old_function || !same_module_but(before, *next, k) ||
      next->units.size() != before.units.size() || ts_node_start_byte(next->units[k]) != ts_node_start_byte(old_unit) ||
      ts_node_symbol(next->units[k]) != ts_node_symbol(old_unit) || input.start_byte < ts_node_start_byte(old_unit) ||
      input.old_end_byte > ts_node_end_byte(old_unit)) {
    ts_tree_delete(edited);
    return std::nullopt;
  }
  // Where the trees differ: as the server finds it, or as the parser tells
  // it (often narrower: nothing for an item deleted whole).
  std::vector<TSRange> changed;
  if (ranges == Ranges::TREE_SITTER) {
    std::uint32_t count = 0;
    TSRange* found = ts_tree_get_changed_ranges(edited, next->tree.get(), &count);
    changed.assign(found, found + count);
    std::free(found);
  } else {
    changed.push_back(changed_body_items(old_unit, next->units[k], input));
  }
  ts_tree_delete(edited);

  const TSNode unit = next->units[k];
  const FieldContext context = next->context(k);
  FunctionChecks whole = check_function_field(unit, next->text, context, spacing);
  FunctionChecks partial = recheck_function_field(
      previous, unit_relative_edit(input, ts_node_start_byte(old_unit), ts_node_start_point(old_unit)), changed, unit,
      next->text, context);
  return Rechecked{std::move(*next), std::move(whole), std::move(partial)};
}

struct Totals {
  // What the run went through, for its log.
  void print(std::string_view what) const {
    std::printf("%.*s: %zu edits compared, %zu checked from the check before; %zu of %zu items gone through\n",
                static_cast<int>(what.size()), what.data(), edits, rechecked, items_partial, items_whole);
  }
  std::size_t edits = 0;
  std::size_t rechecked = 0;      // edits checked from the previous check
  std::size_t items_whole = 0;    // the items a whole check goes through
  std::size_t items_partial = 0;  // the items the check from the previous one went through
};

// `edits` random edits of the function with the longest body in `text`, each
// checked from the check before and compared with a whole check.
void run_edits(const std::string& name, const std::string& text, std::uint32_t spacing, std::size_t edits,
               std::uint64_t seed, Totals& totals) {
  std::optional<Analysed> now = analyse(text);
  ASSERT_TRUE(now) << name;
  std::optional<std::size_t> target = longest_function(*now);
  ASSERT_TRUE(target) << name;
  const std::size_t k = *target;
  FunctionChecks previous = check_function_field(now->units[k], now->text, now->context(k), spacing);
  ASSERT_EQ(described(previous.findings), described(unit_findings(*now, k))) << name << ": the unit's walk";
  FunctionEditor editor(seed);
  for (std::size_t e = 0; e < edits; ++e) {
    const std::optional<Edit> edit = editor.next(now->text, now->units[k]);
    if (!edit || (edit->start == edit->end && edit->text.empty())) continue;
    // Every other edit gives the parser's changed ranges.
    std::optional<Rechecked> next =
        recheck_after(*now, k, previous, *edit, spacing, e % 2 ? Ranges::TREE_SITTER : Ranges::ITEMS);
    if (!next) continue;  // back to the text before
    const std::string where = fmt::format("{}, seed {}, edit {}: [{}, {}) \"{}\"", name, seed, e, edit->start,
                                          edit->end, edit->text);
    ASSERT_EQ(described(next->partial.findings), described(next->whole.findings))
        << where << (next->after.text.size() < 4096 ? "\nbefore:\n" + now->text + "\nafter:\n" + next->after.text : "");
    ASSERT_EQ(described(next->whole.findings), described(unit_findings(next->after, k))) << where << ": the unit's walk";
    ++totals.edits;
    if (!previous.checkpoints.empty()) {
      ++totals.rechecked;
      totals.items_whole += next->whole.items_checked;
      totals.items_partial += next->partial.items_checked;
    }
    previous = std::move(next->partial);
    now = std::move(next->after);
  }
}

// A long function of every kind of statement: flat and folded, blocks,
// loops and ifs with labels and branches, calls through a reference held in
// a non-defaultable local (read before it is set in the first quarter),
// folded operands that lack one, a parameter and a local never used, a local
// used once (in the last quarter), a block that holds a long run of
// statements, and a value left on the stack across a run of statements at
// the body's level.
std::string long_function(std::size_t statements) {
  std::string text =
      "(module\n"
      "  (type $t (func (param i32) (result i32)))\n"
      "  (global $g (mut i32) (i32.const 0))\n"
      "  (func $id (type $t) (param $v i32) (result i32) (local.get $v))\n"
      "  (elem declare func $id)\n"
      "  (func $long (param $a i32) (param $unused i64) (result i32)\n"
      "    (local $x i32) (local $y i64) (local $r (ref $t)) (local $spare f32) (local $once i32)\n";
  for (std::size_t n = 0; n < statements; ++n) {
    if (n == statements / 4) text += "    (local.set $r (ref.func $id))\n";
    if (n == statements / 3) text += "    block $outer\n";
    if (n == statements / 2) text += "    end $outer\n";
    if (n == statements * 3 / 4) text += "    (local.set $once (i32.const 5))\n";
    if (n == statements * 5 / 8) {
      text += "    i32.const 42 ;; carried\n";
      for (int i = 0; i < 40; ++i) text += fmt::format("    (local.set $x (i32.add (local.get $x) (i32.const {})))\n", i);
      text += "    drop ;; the carried value\n";
    }
    switch (n % 7) {
      case 0:
        text += fmt::format("    (local.set $x (i32.add (local.get $x) (call $id (i32.const {}))))\n", n);
        break;
      case 1:
        text += fmt::format("    block $b{0}\n      local.get $x\n      (br_if $b{0} (i32.eqz (local.get $a)))\n"
                            "      drop\n    end $b{0}\n",
                            n);
        break;
      case 2:
        text += fmt::format("    (if (local.get $a) (then (local.set $y (i64.const {}))) (else nop))\n", n);
        break;
      case 3:
        text += fmt::format("    loop $l{0}\n      (br_if $l{0} (i32.const 0))\n    end\n", n);
        break;
      case 4:
        text += "    (drop (call_ref $t (local.get $x) (local.get $r)))\n";
        break;
      case 5:
        text += fmt::format("    (drop (i32.add (local.get $x) (i32.add (i32.const {}))))\n", n);
        break;
      default:
        text += fmt::format("    local.get $x\n    i32.const {}\n    i32.xor\n    global.set $g\n", n);
        break;
    }
  }
  text += "    local.get $x)\n)\n";
  return text;
}

TEST(Checkpoints, LongFunctionsEditedGiveTheWholeChecksFindings) {
  const std::size_t edits = setting("QUARNEL_CHECKPOINT_EDITS", 100);
  Totals totals;
  for (std::uint64_t seed : {1, 2}) {
    run_edits("long function", long_function(400), CHECKPOINT_SPACING, edits, seed, totals);
    run_edits("long function, close checkpoints", long_function(150), 64, edits, seed, totals);
    run_edits("huge-function shape", bench::generate_shape(bench::Shape::HugeFunction, 48 << 10),
              CHECKPOINT_SPACING, edits, seed, totals);
    if (::testing::Test::HasFatalFailure()) return;
  }
  // Most edits stay in the function, and a check from the one before goes
  // through far fewer items than a whole check (the more edits, the more
  // broken text the function holds, and the further a difference reaches).
  totals.print("long functions");
  EXPECT_GT(totals.rechecked, totals.edits / 2);
  EXPECT_LT(totals.items_partial * 2, totals.items_whole)
      << totals.items_partial << " items of " << totals.items_whole;
}

// Single edits of the long function whose reach is known: each gives the
// whole check's findings, goes through the items it should (past several
// checkpoints when the stack differs up to a later drop, every item when the
// locals change), and leaves the findings named present or absent.
TEST(Checkpoints, EditsOfKnownReach) {
  enum class Reach { NEAR, DROP, WHOLE };
  struct Case {
    std::string_view name;
    std::string_view anchor;  // its first occurrence is replaced
    std::string_view replacement;
    Reach reach;
    std::string_view present;  // a finding's message that the new check has (empty: none asked)
    std::string_view absent;   // one it has not
  };
  const Case cases[] = {
      {"a value carried across statements no longer pushed", "    i32.const 42 ;; carried\n", "", Reach::DROP,
       "", "Unused local $once"},
      {"the first item edited", "(call $id (i32.const 0))", "(call $id (i32.const 10))", Reach::NEAR, "Unused local $spare",
       "Unused local $once"},
      {"the last item edited", "    local.get $x)", "    local.get $a)", Reach::NEAR, "Unused parameter $unused",
       ""},
      {"a block's label renamed", "block $outer", "block $outerz", Reach::NEAR, "Mismatching label", ""},
      {"a branch to a label made unknown", "(br_if $l3 ", "(br_if $l3z ", Reach::NEAR, "", ""},
      {"a local's type changed", "(local $x i32)", "(local $x i64)", Reach::WHOLE, "", ""},
      {"a local declared", "(local $once i32)", "(local $once i32) (local $more i32)", Reach::WHOLE,
       "Unused local $more", ""},
      {"the only use of a local deleted", "(local.set $once (i32.const 5))", "nop", Reach::NEAR, "Unused local $once",
       ""},
      {"an unused local used", "    end $outer\n", "    end $outer\n    (local.set $spare (f32.const 1))\n",
       Reach::NEAR, "Unused parameter $unused", "Unused local $spare"},
  };
  constexpr std::uint32_t SPACING = 64;
  const std::optional<Analysed> before = analyse(long_function(150));
  ASSERT_TRUE(before);
  const std::size_t k = *longest_function(*before);
  const FunctionChecks previous = check_function_field(before->units[k], before->text, before->context(k), SPACING);
  ASSERT_GT(previous.checkpoints.size(), 50u);
  auto has = [](const FunctionChecks& checks, std::string_view message) {
    for (const std::vector<DiagnosticRecord>& list : checks.findings)
      for (const DiagnosticRecord& r : list)
        if (r.message.find(message) != std::string::npos) return true;
    return false;
  };
  for (const Case& c : cases) {
    const std::size_t at = before->text.find(c.anchor);
    ASSERT_NE(at, std::string::npos) << c.name;
    const Edit edit{at, at + c.anchor.size(), std::string(c.replacement)};
    const std::optional<Rechecked> r = recheck_after(*before, k, previous, edit, SPACING);
    ASSERT_TRUE(r) << c.name;
    EXPECT_EQ(described(r->partial.findings), described(r->whole.findings)) << c.name;
    if (!c.present.empty()) {
      EXPECT_TRUE(has(r->partial, c.present)) << c.name;
    }
    if (!c.absent.empty()) {
      EXPECT_FALSE(has(r->partial, c.absent)) << c.name;
    }
    const std::uint32_t whole = r->whole.items_checked;
    const std::uint32_t partial = r->partial.items_checked;
    switch (c.reach) {
      case Reach::WHOLE:
        EXPECT_EQ(partial, whole) << c.name;
        break;
      case Reach::NEAR:
        EXPECT_LT(partial, whole / 10) << c.name;
        break;
      case Reach::DROP: {
        // Every item up to the drop, which lies many checkpoints on.
        const std::size_t end = r->after.text.find("drop ;; the carried value");
        std::size_t checkpoints_passed = 0;
        for (const BodyCheckpoint& at_checkpoint : r->whole.checkpoints) {
          const std::uint32_t offset = ts_node_start_byte(r->after.units[k]) + at_checkpoint.offset;
          checkpoints_passed += offset > edit.start && offset < end;
        }
        EXPECT_GT(checkpoints_passed, 10u) << c.name;
        std::uint32_t items = 0;
        const std::optional<TSNode> function = function_in(r->after.units[k]);
        for_each_child(*find_child_by_kind(*function, "instr_list"), [&](TSNode item) {
          items += ts_node_start_byte(item) >= edit.start && ts_node_start_byte(item) < end;
        });
        EXPECT_GE(partial, items) << c.name;
        EXPECT_LT(partial, whole / 2) << c.name;
        break;
      }
    }
  }
}

TEST(Checkpoints, TestSuiteFunctionsEditedGiveTheWholeChecksFindings) {
  const std::size_t edits = std::max<std::size_t>(1, setting("QUARNEL_CHECKPOINT_EDITS", 100) / 10);
  Totals totals;
  std::size_t functions = 0;
  for (const test_support::ScriptModule& m : test_support::suite_modules(QUARNEL_CORPUS_DIR)) {
    std::optional<Analysed> a = analyse(m.text);
    if (!a || !longest_function(*a)) continue;
    ++functions;
    run_edits(fmt::format("{}:{}", m.file, m.line), m.text, 1, edits, functions, totals);
    if (::testing::Test::HasFatalFailure()) return;
  }
  totals.print("test-suite functions");
  EXPECT_GT(functions, 1000u);
  EXPECT_GT(totals.rechecked, totals.edits / 2);
}

// Edits in turn, each checked from the check before: what the checks keep
// of the items before the restart must hold after an edit that changed
// what lies after it.
TEST(Checkpoints, EditSequences) {
  struct Step {
    std::string_view anchor;  // its first occurrence is replaced
    std::string_view replacement;
  };
  struct Case {
    std::string_view name;
    std::string_view text;
    std::vector<Step> steps;
  };
  const Case cases[] = {
      // The last folded drop asks the furthest whether an item before it
      // makes the stack polymorphic; once it is gone, the other one's
      // question must still be known when the unreachable goes.
      {"the furthest question of the folded checks deleted, then its answer",
       "(module (func (local.set 0 (i64.const 1))\nend\ndrop\n(local.set $r (ref.func $id))\nunreachable\n"
       "(; a block ;)\n(br_if $b (i32.const 0))\n(drop (i32.add (i32.add (i32.const 1))))\ni65.const 3\ndrop\n"
       "(drop (i32.add (i32.add (i32.const 2))))\np))\n",
       {{"(drop (i32.add (i32.add (i32.const 2))))\n", ""}, {"unreachable\n", ""}}},
      // A label that a branch near the start names comes to be further on:
      // the branch's segment is walked again and no longer finds the label
      // unknown; the checkpoints between it and the restart count as much.
      {"a segment walked again for a label, before the restart",
       "(module (func\nbr $l\nnop\nnop\nnop\nnop\nnop\nnop\n(drop (i32.const 1))\nnop\n(drop (i32.const 2))\nnop))\n",
       {{"(drop (i32.const 1))\n", "loop $l\n(drop (i32.const 1))\n"}, {"(drop (i32.const 2))\n", ""}, {"nop\n", ""}}},
  };
  for (const Case& c : cases) {
    for (const Ranges ranges : {Ranges::ITEMS, Ranges::TREE_SITTER}) {
      std::optional<Analysed> now = analyse(std::string(c.text));
      ASSERT_TRUE(now) << c.name;
      const std::size_t k = *longest_function(*now);
      FunctionChecks previous = check_function_field(now->units[k], now->text, now->context(k), 1);
      for (const Step& step : c.steps) {
        const std::size_t at = now->text.find(step.anchor);
        ASSERT_NE(at, std::string::npos) << c.name;
        std::optional<Rechecked> r =
            recheck_after(*now, k, previous, Edit{at, at + step.anchor.size(), std::string(step.replacement)}, 1, ranges);
        ASSERT_TRUE(r) << c.name;
        ASSERT_EQ(described(r->partial.findings), described(r->whole.findings)) << c.name << ": " << step.anchor;
        previous = std::move(r->partial);
        now = std::move(r->after);
      }
    }
  }
}

}  // namespace
}  // namespace quarnel
