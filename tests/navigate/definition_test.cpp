// Go to definition and prepare rename, in process. The cursor is "|"; the
// expected answer, when there is one, is enclosed in "[" and "]".

#include <optional>

#include <fmt/format.h>
#include <gtest/gtest.h>

#include "features/definition.h"
#include "features/rename.h"
#include "support/marked_text.h"
#include "support/parsed.h"

namespace quarnel {
namespace {

using test_support::MarkedText;
using test_support::parse_marked;
using test_support::ParsedDocument;

// Turns an optional range into "line:char-line:char", or "none". EXPECT_EQ then compares strings
// and prints readable positions on failure; for example {0, 14, 0, 16} becomes "0:14-0:16".
std::string show(const std::optional<Range>& r) {
  if (!r) return "none";
  return fmt::format("{}:{}-{}:{}", r->start_line, r->start_character, r->end_line, r->end_character);
}

// Only the first bracketed range is expected. A case without brackets expects no answer.
std::optional<Range> expected(const MarkedText& m) {
  if (m.ranges.empty()) return std::nullopt;
  return m.ranges.front();
}

struct Case {
  const char* name;
  const char* marked;
};

// parse_marked yields the unmarked text, the cursor's line and character, and the bracketed
// ranges. A cursor on a definition's own name expects that name. In test scripts, an action
// without a module name addresses the last module before it that is not a definition, skipping
// later modules. A binary module's exports are unknown.
const Case DEFINITION_CASES[] = {
    {"the name of a function's own definition", "(module (func [$|f]))"},
    {"a parameter's name in its declaration (same-line search)", "(module (func (param [$|p] i32)))"},
    {"a global read inside a call's operand",
     "(module (global [$g] i32 (i32.const 0)) (func $f (param i32))\n  (func (call $f (global.get $|g))))"},
    {"call 0 with a named function 0", "(module (func [$f]) (func (call |0)))"},
    {"call 0 with an unnamed function 0", "(module (func) (func (call |0)))"},
    {"a label depth has no definition", "(module (func (block $b (br |0))))"},
    {"a label by name", "(module (func (block [$b] (br $|b))))"},
    {"a local by number counts the parameters first",
     "(module (func (param $p i32) (local [$x] i32) (drop (local.get |1))))"},
    {"the table of table.init, not an element segment of that name",
     "(module (table [$t] 1 funcref) (elem $t func)\n  (func (table.init $|t 0 (i32.const 0) (i32.const 0) (i32.const 0))))"},
    {"the element segment of table.init by number",
     "(module (table $t 1 funcref) (elem func) (elem [$e] func)\n"
     "  (func (table.init $t |1 (i32.const 0) (i32.const 0) (i32.const 0))))"},
    {"a struct field's declaration from struct.get",
     "(module (type $p (struct (field [$x] i32)))\n  (func (param (ref $p)) (drop (struct.get $p $|x (local.get 0)))))"},
    {"a struct field by number", "(module (type $p (struct (field i32) (field [$y] i32)))\n"
                                 "  (func (param (ref $p)) (drop (struct.get $p |1 (local.get 0)))))"},
    {"a type's own name when a function bears it too", "(module (func $x) (type [$|x] (func)))"},
    {"a name with characters a word does not hold", "(module (type $t (sub (struct))) (type [$t'] (sub $t (struct)))\n"
                                                     "  (type (sub $|t' (struct))))"},
    {"a hexadecimal number has no definition", "(module (func $f) (func (call |0x0)))"},
    {"a keyword has no definition", "(module (func $f) (func (ca|ll $f)))"},
    // Test scripts.
    {"an invoked export of the last module before the action",
     "(module $a (func (export \"f\")))\n(module (func (export [\"f\"])))\n(invoke \"|f\")\n(module (func (export \"f\")))"},
    {"an invoked export of the named module, exported by an export field",
     "(module $a (func $f) (export [\"f\"] (func $f)))\n(module (func (export \"f\")))\n"
     "(assert_return (invoke $a \"f|\"))"},
    {"a global of the named module read by get", "(module $a (global (export [\"g\"]) i32 (i32.const 0)))\n"
                                                  "(module)\n(assert_return (get $a \"|g\") (i32.const 0))"},
    {"an export of the definition an instance instantiates",
     "(module definition $d (func (export [\"f\"])))\n(module instance $i $d)\n(invoke $i \"|f\")"},
    {"a module definition is not the module an action without a name addresses",
     "(module (func (export [\"f\"])))\n(module definition (func (export \"f\")))\n(invoke \"|f\")"},
    {"an export the module does not have", "(module (func (export \"f\")))\n(invoke \"|g\")"},
    {"the export of a binary module is not known", "(module (func (export \"f\")))\n(module binary \"\")\n(invoke \"|f\")"},
    {"a module's name in an action", "(module [$a] (func (export \"f\")))\n(module $b)\n(invoke $|a \"f\")"},
    {"a module's name in a register command", "(module [$a])\n(register \"a\" $|a)"},
    {"the definition's name in an instance", "(module definition [$d])\n(module instance $i $|d)"},
    {"inside an assertion's module, as in any module", "(assert_trap (module (func [$f]) (start $|f)) \"x\")"},
};

// Each case builds its own document and asks for the definition of the node under the cursor.
// EXPECT_EQ lets every case run even after one fails.
TEST(Definition, NamesNumbersAndSpaces) {
  for (const Case& c : DEFINITION_CASES) {
    MarkedText m = parse_marked(c.marked);
    ParsedDocument doc(m.text);
    EXPECT_EQ(show(definition(doc.at(m.line, m.character))),
              show(expected(m)))
        << c.name << "\n"
        << m.text;
  }
}

// Prepare rename answers with the range of the name to be replaced, or none. Numbers, unresolved
// names and keywords are refused. The last case has no brackets: its text fails to parse, so it
// expects none.
const Case PREPARE_RENAME_CASES[] = {
    {"a function name", "(module (func [$|f]) (func (call $f)))"},
    {"a local name in use", "(module (func (local $x i32) (drop (local.get [$|x]))))"},
    {"a struct field name", "(module (type $p (struct (field [$|x] i32))))"},
    {"a number: its token is neither identifier, nat nor index", "(module (func $f) (func (call |0)))"},
    {"no symbol", "(module (func (call $|missing)))"},
    {"a keyword", "(module (fu|nc $f))"},
    {"a name inside text that does not parse: the rename would not replace it",
     "(module (type $a (array i8))\n  (func (result (ref (exact $a)))\n    (array.new_fixed $|a 1 (i32.const 0))))"},
};

TEST(PrepareRename, NameRangeOrRefusal) {
  for (const Case& c : PREPARE_RENAME_CASES) {
    MarkedText m = parse_marked(c.marked);
    ParsedDocument doc(m.text);
    EXPECT_EQ(show(prepare_rename(doc.at(m.line, m.character))), show(expected(m)))
        << c.name;
  }
}

// A local after one unnamed parameter is index 1. Renaming it must cover its declaration, its use
// by name and both uses by number, in text order.
TEST(Rename, OutcomesAndRanges) {
  struct RenameCase {
    const char* marked;
    RenameOutcome outcome;
  };
  // The unnamed-symbol and no-symbol cases carry no brackets, so their plans must hold an empty
  // range list.
  const RenameCase cases[] = {
      // A local used by name and by number: every use and the declaration.
      {"(module (func (param i32) (local [$|x] i32) (local.set [$x] (local.get [1])) (drop (local.get [1]))))",
       RenameOutcome::Edits},
      {"(module (func) (func (call |0)))", RenameOutcome::UnnamedSymbol},
      {"(module (func (param i32) (drop (local.get |0))))", RenameOutcome::UnnamedSymbol},
      {"(module (func (block (br |0))))", RenameOutcome::UnnamedSymbol},
      {"(module (func (call $|missing)))", RenameOutcome::NoSymbol},
  };
  for (const RenameCase& c : cases) {
    MarkedText m = parse_marked(c.marked);
    ParsedDocument doc(m.text);
    RenamePlan plan = rename(doc.at(m.line, m.character));
    EXPECT_EQ(plan.outcome, c.outcome) << c.marked;
    // plan.ranges is compared with every marked range, not only the first, so both order and
    // completeness count.
    EXPECT_EQ(plan.ranges, m.ranges) << c.marked;
  }
}

}  // namespace
}  // namespace quarnel
