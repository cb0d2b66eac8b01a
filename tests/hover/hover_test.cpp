// Hover texts over small documents: a table of cursor positions and the
// markdown expected there.

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "features/hover.h"
#include "features/hover_docs.h"
#include "parser/module_symbols.h"
#include "support/parsed.h"

namespace quarnel {
namespace {

using test_support::ParsedDocument;

const char* const MODULE = R"((module
  ;; Adds two numbers.
  (func $add (param $a i32) (param $b i32) (result i32)
    local.get $a ;; i32.add
    local.get $b (; i32.sub ;)
    i32.add)
  (func $locals (param i32) (local i64) (local $l f32)
    local.get 1
    local.get 0
    local.get 2
    local.get $l
    call $add
    call 0
    call 1
    call 2
    ref.func $t
    drop drop drop drop)
  (global $g (mut i32) (i32.const 0))
  (global i32 (i32.const 1))
  (table $t 1 10 funcref)
  (memory $m 1)
  (memory $n 2 3)
  (type $binop (func (param i32 i32) (result i32)))
  (type $unit (func))
  (type $point (struct
    (field $x (mut i32))
    (field $y f64)))
  (type $arr (array (mut i8)))
  (type $frozen (array f32))
  (tag $e (param i32 i64))
  (tag $bare)
  (data $d "0123456789012345678901234567890123456789")
  (data $short "01234567890123456789012345678901")
  (elem $six func $add $locals $add $locals $add $locals)
  (elem $two func $add $locals)
  (func $blocks (param $p (ref null $point)) (result i32)
    (block $done
      br $done)
    global.get 0
    global.get 1
    global.get 2
    global.get $g
    local.get $p
    struct.get $point $x
    local.get $p
    struct.get $point $y
    data.drop $d
    data.drop $short
    memory.size 0
    i32.const 7
    i32.atomic.rmw.add $n offset=4
    drop)
  (@custom "x")
  (@foo bar)
  (@"name" x))
)";

// Words that are no instruction of the grammar: the tree holds errors.
const char* const UNKNOWN_WORDS = "(module (func v128.foo ref.extern i64x2.ge_u))";

// One row of a hover table. The cursor is placed by finding the first occurrence of a text and
// moving a number of bytes into it.
struct HoverCase {
  const char* where;  // the first occurrence of this text...
  int delta;          // ...and the cursor this many bytes into it
  // The exact markdown hover must return there. nullopt means hover must give nothing at that
  // position.
  std::optional<std::string> hover;
};

// (line, character) of a byte offset of an ASCII text.
std::pair<std::uint32_t, std::uint32_t> position_of(std::string_view text, std::size_t offset) {
  // Counts the newlines before the offset, and measures the column in bytes from the last line
  // start. Bytes equal UTF-16 units only for ASCII text. Example: in "ab\ncd", offset 4 passes one
  // newline at index 2, so line_start is 3 and the result is (1, 1).
  std::uint32_t line = 0;
  std::size_t line_start = 0;
  // The offset must not exceed the text's size. Callers keep it inside the found text or just
  // after it.
  for (std::size_t i = 0; i < offset; ++i) {
    if (text[i] == '\n') {
      ++line;
      // The column restarts after the newline, so a cursor right after "\n" gets character 0.
      line_start = i + 1;
    }
  }
  return {line, static_cast<std::uint32_t>(offset - line_start)};
}

// Parses the text and checks its shape, then asks hover at each case's position. Pass valid=false
// for texts written to hold error nodes on purpose; then the tree check is skipped, but exactly
// one module is still required.
void run_cases(const std::string& wat, const std::vector<HoverCase>& cases, bool valid = true) {
  ParsedDocument doc(wat);
  if (valid) {
    // ts_node_string returns a heap copy that the caller frees. It is copied into a std::string
    // first so the failure message can print the tree after the free.
    char* tree = ts_node_string(doc.root());
    std::string shown(tree);
    free(tree);
    // An ASSERT here leaves only run_cases. The calling TEST goes on with its next run_cases call.
    ASSERT_FALSE(ts_node_has_error(doc.root())) << shown;
  }
  // Every text given here holds a single module form. Hover is asked within that one module.
  ASSERT_EQ(doc.modules.size(), 1u);
  for (const HoverCase& c : cases) {
    // Searches doc.text, the parsed text, so the offsets match the tree the positions are resolved
    // against.
    std::size_t at = doc.text.find(c.where);
    // A missing text stops this call's remaining cases, since a position computed from npos would
    // be meaningless.
    ASSERT_NE(at, std::string::npos) << c.where;
    // Example: for {"(func $add", 2}, the cursor lands on the "u" of "func", two bytes past the
    // opening parenthesis.
    auto [line, character] = position_of(doc.text, at + c.delta);
    // The message shows the searched text, the delta and the computed position, so a failing row
    // can be found without recounting.
    EXPECT_EQ(hover(doc.at(line, character)), c.hover)
        << "at \"" << c.where << "\" + " << c.delta << " (" << line << ":" << character << ")";
  }
}

// The keyword's text from KEYWORD_DOCS as a std::string, so expectations can be built with + and
// replaced.
std::string doc(std::string_view key) { return std::string(*lookup_doc(KEYWORD_DOCS, key)); }

// Replaces only the first occurrence of from, which must occur in the text. The tests use it to
// swap the generic "Varies based on local type" line for the concrete signature hover shows.
std::string replaced(std::string text, std::string_view from, std::string_view to) {
  text.replace(text.find(from), from.size(), to);
  return text;
}

// The $point type as hover prints it: on one line, with MODULE's newlines and indentation between
// its fields reduced to single spaces.
const std::string POINT = "(type $point (struct (field $x (mut i32)) (field $y f64)))";
// Like doc, but reads ANNOTATION_DOCS.
std::string annotation_doc(std::string_view key) { return std::string(*lookup_doc(ANNOTATION_DOCS, key)); }

TEST(Hover, KeywordsInstructionsAndAnnotations) {
  run_cases(MODULE, {
                        {"i32.add)", 0, doc("i32.add")},
                        {"i32.add)", 7, doc("i32.add")},  // just after the word
                        {"(func $add", 2, doc("func")},
                        {"(param $a i32)", 11, doc("i32")},
                        // A local access with the type of the local it names.
                        {"local.get $a", 3,
                         replaced(doc("local.get"), "Varies based on local type",
                                  "`(result i32)` for `(param $a i32)`")},
                        {"local.get 1", 3,
                         replaced(doc("local.get"), "Varies based on local type", "`(result i64)` for `(local i64)`")},
                        // Inside comments nothing is shown, even on a keyword.
                        {";; i32.add", 5, std::nullopt},
                        {"(; i32.sub ;)", 5, std::nullopt},
                        {";; Adds", 4, std::nullopt},
                        // Anywhere inside an annotation, its name decides.
                        {"(@custom \"x\")", 1, "**@custom** (annotation)\n\n" + annotation_doc("custom")},
                        {"(@custom \"x\")", 10, "**@custom** (annotation)\n\n" + annotation_doc("custom")},
                        {"(@foo bar)", 7,
                         "**@foo** (custom annotation)\n\nNo documentation available for this annotation."},
                        {"(@\"name\" x)", 9, "**@name** (annotation)\n\n" + annotation_doc("name")},
                        // Blank space between fields has no word.
                        {"\n  (memory $m", 1, std::nullopt},
                    });
  // These words are not in the grammar, so the tree holds errors and the error check is off. Two
  // of the words still get a generated hover from their shape; v128.foo gets none.
  run_cases(UNKNOWN_WORDS,
            {
                {"v128.foo", 2, std::nullopt},
                {"i64x2.ge_u", 2, "**i64x2.ge_u** (SIMD)\n\n2 operand(s) → 1 result(s)"},
                {"ref.extern", 2, "**ref.extern**\n\nexternref index → 1 result(s)\n\nOperands: 0"},
            },
            false);
}

// A name hovered at its definition or at a use shows the same text. Functions show their
// signature, followed by their ";;" comment after a "---" rule. Blocks show the one-based line
// they are defined on. Data strings longer than 32 bytes are cut and marked with "...", together
// with their full length. Elem lists are cut after four entries, with the total count.
TEST(Hover, DefinitionsByName) {
  // The signature line drops the body. The parameters keep their names and the order in which they
  // are written.
  const std::string add_signature = "```wat\n(func $add (param $a i32) (param $b i32) (result i32))\n```";
  run_cases(
      MODULE,
      {
          {"(func $add", 6, add_signature + "\n\n---\n\nAdds two numbers."},
          {"call $add", 6, add_signature + "\n\n---\n\nAdds two numbers."},
          {"local.get $a", 11, "```wat\n(param $a i32)\n```"},
          {"(param $b", 8, "```wat\n(param $b i32)\n```"},
          {"local.get $l", 11, "```wat\n(local $l f32)\n```"},
          {"(local $l", 8, "```wat\n(local $l f32)\n```"},
          // A function index space without such a function falls back to tables.
          {"ref.func $t", 10, "```wat\n(table $t 1 10 funcref)\n```"},
          {"(global $g", 9, "```wat\n(global $g (mut i32))\n```"},
          {"global.get $g", 12, "```wat\n(global $g (mut i32))\n```"},
          {"(table $t", 8, "```wat\n(table $t 1 10 funcref)\n```"},
          {"(memory $m", 9, "```wat\n(memory $m 1)\n```"},
          {"(memory $n", 9, "```wat\n(memory $n 2 3)\n```"},
          // A type: its whole definition.
          {"(type $binop", 8, "```wat\n(type $binop (func (param i32 i32) (result i32)))\n```"},
          {"(type $unit", 8, "```wat\n(type $unit (func))\n```"},
          {"(type $point", 8, "```wat\n" + POINT + "\n```"},
          {"(type $arr", 8, "```wat\n(type $arr (array (mut i8)))\n```"},
          {"(type $frozen", 8, "```wat\n(type $frozen (array f32))\n```"},
          {"(tag $e", 6, "```wat\n(tag $e (param i32 i64))\n```"},
          {"(tag $bare", 6, "```wat\n(tag $bare)\n```"},
          {"(block $done", 8, "```wat\n(block $done)\n```\nDefined at line 37"},
          {"br $done", 5, "```wat\n(block $done)\n```\nDefined at line 37"},
          {"(data $d", 7,
           "```wat\n(data $d \"01234567890123456789012345678901...\")\n```\nLength: 40 bytes"},
          {"data.drop $d", 11,
           "```wat\n(data $d \"01234567890123456789012345678901...\")\n```\nLength: 40 bytes"},
          {"data.drop $short", 12,
           "```wat\n(data $short \"01234567890123456789012345678901\")\n```\nLength: 32 bytes"},
          {"(elem $six", 7, "```wat\n(elem $six func $add $locals $add $locals ... (6 total))\n```"},
          {"(elem $two", 7, "```wat\n(elem $two func $add $locals)\n```"},
          // Struct fields: from the struct instruction on the line, or from the
          // type definition above a field line.
          {"struct.get $point $x", 19, "```wat\n(field $x (mut i32))\n```\nField 0 of $point"},
          {"struct.get $point $y", 19, "```wat\n(field $y f64)\n```\nField 1 of $point"},
          {"(field $x", 8, "```wat\n(field $x (mut i32))\n```\nField 0 of $point"},
          {"(field $y", 8, "```wat\n(field $y f64)\n```\nField 1 of $point"},
          // A type reference: the type's definition.
          {"$point $x", 1, "```wat\n" + POINT + "\n```"},
          {"(ref null $point)", 11, "```wat\n" + POINT + "\n```"},
      });
}

// Numeric indices resolve within the index space the instruction names. Parameters and locals are
// numbered apart: in $locals, local.get 1 is the first (local i64), because the single i32
// parameter takes index 0. global.get 2 is past the two globals, so it shows nothing.
TEST(Hover, Indices) {
  run_cases(MODULE, {
                        {"call 0", 5,
                         "```wat\n(func $add (param $a i32) (param $b i32) (result i32))\n```"},  // no doc comment
                        {"call 1", 5, "```wat\n(func $locals (param i32))\n```"},
                        // A reference type names its type as the text does.
                        {"call 2", 5, "```wat\n(func $blocks (param $p (ref null $point)) (result i32))\n```"},
                        {"global.get 0", 11, "```wat\n(global $g (mut i32))\n```"},
                        {"global.get 1", 11, "```wat\n(global i32)\n```"},
                        {"global.get 2", 11, std::nullopt},
                        {"local.get 0", 10, "```wat\n(param 0 i32)\n```"},
                        {"local.get 1", 10, "```wat\n(local 0 i64)\n```"},  // locals numbered on their own
                        {"local.get 2", 10, "```wat\n(local $l f32)\n```"},
                        {"memory.size 0", 12, std::nullopt},  // not a function, global or local index
                        {"i32.atomic.rmw.add $n", 5, doc("i32.atomic.rmw.add")},
                        {"i32.atomic.rmw.add $n", 20, "```wat\n(memory $n 2 3)\n```"},
                        {"i32.const 7", 10, std::nullopt},
                    });
}

// Names where definition finds them, types written as the text writes them,
// and the local a local access names.
TEST(Hover, TypesAsWritten) {
  // A recursive type: its one field refers back to $ll. Each hover on $ll shows the whole
  // definition once, without expanding the reference.
  const std::string ll = "```wat\n(type $ll (struct (field $next (ref null $ll))))\n```";
  // $f gets its signature only through "(type 1)". Hovering the "$f" inside the table's inline
  // elem must still show its parameters and result.
  run_cases("(module\n"
            "  (type $ll (struct (field $next (ref null $ll))))\n"
            "  (type $sig (func (param i32) (result (ref $ll))))\n"
            "  (global $g (ref null $ll) (ref.null $ll))\n"
            "  (table funcref (elem $f))\n"
            "  (func $f (type 1) (local $p (ref null $ll))\n"
            "    local.get $p\n"
            "    local.tee $p\n"
            "    local.set $p\n"
            "    ref.null $ll))",
            {
                {"(ref null $ll) (ref.null", 11, ll},
                {"(ref.null $ll)", 11, ll},
                {"(elem $f", 7, "```wat\n(func $f (param i32) (result (ref $ll)))\n```"},
                {"(type 1)", 6, "```wat\n(type $sig (func (param i32) (result (ref $ll))))\n```"},
                {"(global $g", 9, "```wat\n(global $g (ref null $ll))\n```"},
                {"local.tee $p", 7,
                 replaced(doc("local.tee"), "Varies based on local type",
                          "`(param (ref null $ll)) (result (ref null $ll))` for `(local $p (ref null $ll))`")},
                {"local.set $p", 7,
                 replaced(doc("local.set"), "Varies based on local type",
                          "`(param (ref null $ll))` for `(local $p (ref null $ll))`")},
            });
}

// The first 31 data bytes are ASCII, and "é" takes the next two. A cut at 32 bytes would split it,
// so the shown text stops at 31 characters. Literals, an oversized index and an unknown name each
// give nothing.
TEST(Hover, EdgeCases) {
  run_cases("(module\n"
            "  (data $utf \"0123456789012345678901234567890\xC3\xA9 tail\")\n"
            "  (func $f (param $x i32)\n"
            "    i32.const -1\n"
            "    i32.const 0x10\n"
            "    call 18446744073709551616\n"
            "    call $missing\n"
            "    drop drop)\n"
            "  (start $f))",
            {
                // Shortened before the character that byte 32 falls into.
                {"(data $utf", 7,
                 "```wat\n(data $utf \"0123456789012345678901234567890...\")\n```\nLength: 37 bytes"},
                {"-1", 1, std::nullopt},
                {"0x10", 1, std::nullopt},
                {"call 18446744073709551616", 6, std::nullopt},  // does not fit 64 bits
                {"call $missing", 7, std::nullopt},
                // Nothing decides the index space: every space is searched.
                {"(start $f", 8, "```wat\n(func $f (param $x i32))\n```"},
            });
  // A field's declaration: the field of its own type, named or not.
  run_cases("(module\n"
            "  (type $s (struct\n"
            "    (field $a i32)))\n"
            "  (type (struct\n"
            "    (field $a i64))))",
            {
                {"(field $a i32", 8, "```wat\n(field $a i32)\n```\nField 0 of $s"},
                {"(field $a i64", 8, "```wat\n(field $a i64)\n```\nField 0 of type 1"},
            });
  // An annotation whose quoted name is never closed is no annotation token:
  // the word decides.
  run_cases("(module (func (@\"abc nop)))", {{"nop", 1, doc("nop")}}, false);
}

}  // namespace
}  // namespace quarnel
