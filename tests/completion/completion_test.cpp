// Completion items for a table of line prefixes: the context each prefix
// selects and the exact items it gives.

#include <gtest/gtest.h>

#include <fmt/format.h>

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "features/completion.h"
#include "parser/module_symbols.h"
#include "support/marked_text.h"
#include "support/parsed.h"

namespace quarnel {
namespace {

using test_support::context_in;
using test_support::ParsedDocument;

// Line numbers matter: "l$", "local.get $" and "br $" draw on the function
// at the cursor's line.
const char* const MODULE = R"((module
  (global $g (mut i32) (i32.const 0))
  (global $k f64 (f64.const 1))
  (global i64 (i64.const 2))
  (func $add (param $a i32) (param $b i32) (result i32)
    local.get $a local.get $b i32.add)
  (func (param i64))
  (func $work (param $p i32) (param f32) (local $x f64) (local i64)
    (block $outer
      (loop $inner
        br $outer)))
  (func $none))
)";

constexpr std::uint32_t OUTSIDE = 1;     // a global's line
constexpr std::uint32_t UNNAMED = 6;     // the function without names
constexpr std::uint32_t IN_WORK = 8;     // inside $work
constexpr std::uint32_t LAST_LINE = 13;  // past every function

class CompletionTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    module_ = new ModuleSymbols(ParsedDocument(MODULE).modules.front());
  }
  static void TearDownTestSuite() { delete module_; }

  // The items for a cursor at the end of `prefix`, written on line `line`.
  static std::vector<CompletionEntry> complete(std::string_view prefix, std::uint32_t line = IN_WORK) {
    std::string text(line, '\n');
    text += prefix;
    text += " trailing text after the cursor\n";
    return completions(context_in(text, *module_, line, utf16_length(prefix)));
  }

  static std::uint32_t utf16_length(std::string_view s) {
    std::uint32_t units = 0;
    for (unsigned char c : s) {
      if ((c & 0xC0) != 0x80) units += c >= 0xF0 ? 2 : 1;
    }
    return units;
  }

  static ModuleSymbols* module_;
};

ModuleSymbols* CompletionTest::module_ = nullptr;

std::string labels(const std::vector<CompletionEntry>& items) {
  std::string out;
  for (const CompletionEntry& item : items) {
    if (!out.empty()) out += ' ';
    out += item.label;
  }
  return out;
}

// Every field of an item, absent ones left out.
std::string render(const CompletionEntry& item) {
  std::string out = fmt::format("{} kind={}", item.label, static_cast<int>(item.kind));
  if (item.detail) out += fmt::format(" detail={}", *item.detail);
  if (item.insert_text) out += fmt::format(" insert={}", *item.insert_text);
  if (item.documentation) out += fmt::format(" doc={}", *item.documentation);
  if (item.insert_format != InsertFormat::Unset) out += fmt::format(" format={}", static_cast<int>(item.insert_format));
  return out;
}

std::vector<std::string> render_all(const std::vector<CompletionEntry>& items) {
  std::vector<std::string> out;
  for (const CompletionEntry& item : items) out.push_back(render(item));
  return out;
}

// Label, kind and detail of the items after "$" (their edits are tested on
// their own).
std::vector<std::string> render_names(const std::vector<CompletionEntry>& items) {
  std::vector<std::string> out;
  for (const CompletionEntry& item : items)
    out.push_back(
        fmt::format("{} kind={} detail={}", item.label, static_cast<int>(item.kind), item.detail.value_or("")));
  return out;
}

const std::string KEYWORDS =
    "func param result local global type memory table elem data import export block loop if else br br_if "
    "br_table return call call_indirect call_ref return_call return_call_indirect return_call_ref drop select nop "
    "unreachable struct array rec sub tag throw throw_ref try_table";

const std::string I32_ATOMICS =
    "load load8_u load16_u store store8 store16 "
    "rmw.add rmw.sub rmw.and rmw.or rmw.xor rmw.xchg rmw.cmpxchg "
    "rmw8.add_u rmw8.sub_u rmw8.and_u rmw8.or_u rmw8.xor_u rmw8.xchg_u rmw8.cmpxchg_u "
    "rmw16.add_u rmw16.sub_u rmw16.and_u rmw16.or_u rmw16.xor_u rmw16.xchg_u rmw16.cmpxchg_u";

const std::string I64_ATOMICS =
    "load load8_u load16_u store store8 store16 load32_u store32 "
    "rmw.add rmw.sub rmw.and rmw.or rmw.xor rmw.xchg rmw.cmpxchg "
    "rmw8.add_u rmw8.sub_u rmw8.and_u rmw8.or_u rmw8.xor_u rmw8.xchg_u rmw8.cmpxchg_u "
    "rmw16.add_u rmw16.sub_u rmw16.and_u rmw16.or_u rmw16.xor_u rmw16.xchg_u rmw16.cmpxchg_u "
    "rmw32.add_u rmw32.sub_u rmw32.and_u rmw32.or_u rmw32.xor_u rmw32.xchg_u rmw32.cmpxchg_u";

const std::string INTEGER_OPS =
    "const add sub mul eq ne load store atomic. div_s div_u rem_s rem_u and or xor shl shr_s shr_u rotl rotr clz "
    "ctz popcnt eqz lt_s lt_u gt_s gt_u le_s le_u ge_s ge_u";

const std::string FLOAT_OPS =
    "const add sub mul eq ne load store div sqrt min max abs neg ceil floor trunc nearest copysign lt gt le ge";

// Contexts whose items are keywords with fixed labels: the labels in order,
// and one item's detail.
TEST_F(CompletionTest, FixedKeywordListsByPrefix) {
  struct Case {
    std::string_view prefix;
    std::string labels;
    std::size_t probe;  // index of the item whose detail is checked
    std::string_view detail;
  };
  const Case cases[] = {
      {"  (i32.atomic.", I32_ATOMICS, 26, "Atomic compare-exchange unsigned"},
      {"  i64.atomic.", I64_ATOMICS, 7, "Atomic store 32-bit"},
      {"  i64.atomic.", I64_ATOMICS, 35, "Atomic compare-exchange 32-bit unsigned"},
      {"  memory.atomic.", "wait32 wait64 notify", 2, "Notify waiters on shared memory"},
      {"  (atomic.", "fence", 0, "Atomic memory fence"},
      {"  i32.", INTEGER_OPS, 8, "Atomic operations (threads)"},
      {"  i64.", INTEGER_OPS, 32, "Unsigned greater or equal"},
      {"  f32.", FLOAT_OPS, 0, "Create constant value"},
      {"  (f64.", FLOAT_OPS, 22, "Greater or equal"},
      {"  local.", "get set tee", 2, "Set local and return value"},
      {"  global.", "get set", 1, "Set global variable value"},
      {"  memory.", "size grow fill copy init atomic.", 5, "Atomic memory operations (threads)"},
      {"  table.", "get set size grow fill copy init", 6, "Initialize table from element segment"},
      {"  ref.", "null is_null func eq as_non_null test cast i31", 7, "Create i31 reference from i32"},
      {"  struct.", "new new_default get get_s get_u set", 1, "Create struct with default values"},
      {"  array.",
       "new new_fixed new_default new_data new_elem get get_s get_u set len fill copy init_data init_elem", 13,
       "Initialize array from element segment"},
      {"  i31.", "get_s get_u", 0, "Get i31 value (signed)"},
      {"  br_on_", "null non_null cast cast_fail", 3, "Branch if cast fails"},
      {"  any.", "convert_extern", 0, "Convert externref to anyref"},
      {"  extern.", "convert_any", 0, "Convert anyref to externref"},
      {"  ;; @", "param result function todo", 3, "TODO marker"},
      {"x@", "param result function todo", 0, "Parameter documentation"},
      {"(", KEYWORDS, 37, "Try-catch table block"},
      {"  (local $x i32", KEYWORDS, 0, "Function declaration"},
      {"  (ca", KEYWORDS, 22, "Call via typed function reference"},
      // A word partly typed after the family's prefix: the same family.
      {"  i32.add", INTEGER_OPS, 1, "Add two values"},
      {"  (local.g", "get set tee", 0, "Get local variable value"},
      {"  (i64.atomic.rmw8.ad", I64_ATOMICS, 15, "Atomic add unsigned"},
      {"  memory.atomic.wa", "wait32 wait64 notify", 0, "Wait on i32 value in shared memory"},
      {"  (br_on_non", "null non_null cast cast_fail", 1, "Branch if reference is not null"},
      {"  (ref.as_non_nu", "null is_null func eq as_non_null test cast i31", 4, "Assert reference is not null"},
      {"  i32.local.", "get set tee", 0, "Get local variable value"},
      {"  ;; @pa", "param result function todo", 0, "Parameter documentation"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.prefix);
    std::vector<CompletionEntry> items = complete(c.prefix);
    EXPECT_EQ(labels(items), c.labels);
    for (const CompletionEntry& item : items) {
      EXPECT_EQ(item.kind, CompletionKind::Keyword) << item.label;
      EXPECT_FALSE(item.insert_text || item.documentation) << item.label;
      EXPECT_EQ(item.insert_format, InsertFormat::Unset) << item.label;
    }
    ASSERT_LT(c.probe, items.size());
    EXPECT_EQ(items[c.probe].detail, std::string(c.detail));
  }
}

TEST_F(CompletionTest, AnnotationsAfterParenAt) {
  std::vector<std::string> items = render_all(complete("  (@"));
  ASSERT_EQ(items.size(), 7u);
  EXPECT_EQ(items[0], "name kind=10 detail=Custom name section doc=Provides human-readable names for debugging");
  EXPECT_EQ(items[5],
            "metadata.code.branch_hint kind=10 detail=Branch hint metadata doc=Provides hints for branch optimization");
  EXPECT_EQ(labels(complete("(@")), "name producers custom interface use metadata.code.branch_hint dylink");
}

TEST_F(CompletionTest, TypedNumbers) {
  struct Case {
    std::string_view prefix;
    std::vector<std::string> items;
  };
  const Case cases[] = {
      {"42i32", {"42i32 kind=15 detail=Expand to: (i32.const 42) insert=(i32.const 42)"}},
      {"  (1_000.5f64", {"1_000.5f64 kind=15 detail=Expand to: (f64.const 1000.5) insert=(f64.const 1000.5)"}},
      {"x7i64", {"7i64 kind=15 detail=Expand to: (i64.const 7) insert=(i64.const 7)"}},
      {"é3f32", {"3f32 kind=15 detail=Expand to: (f32.const 3) insert=(f32.const 3)"}},
      // A suffix typed in part: every suffix it may become.
      {"  (42i",
       {"42i32 kind=15 detail=Expand to: (i32.const 42) insert=(i32.const 42)",
        "42i64 kind=15 detail=Expand to: (i64.const 42) insert=(i64.const 42)"}},
      {"1.5f6", {"1.5f64 kind=15 detail=Expand to: (f64.const 1.5) insert=(f64.const 1.5)"}},
      {"  1_0f3", {"1_0f32 kind=15 detail=Expand to: (f32.const 10) insert=(f32.const 10)"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.prefix);
    EXPECT_EQ(render_all(complete(c.prefix)), c.items);
  }
  // No digit before the suffix, or nothing before it: the later contexts decide.
  for (std::string_view prefix : {"i32", "_i32", "._i64", "(local $x i32", "\xC3\xA9i32", "abcf64", "(f", "x1i"}) {
    SCOPED_TRACE(prefix);
    EXPECT_EQ(labels(complete(prefix)), KEYWORDS);
  }
  // A name that holds digits is no number in part.
  EXPECT_EQ(labels(complete("    (local.get $x1f")), "p x");
}

TEST_F(CompletionTest, LocalAndGlobalShorthands) {
  EXPECT_EQ(render_all(complete("    l$")),
            (std::vector<std::string>{
                "l$p kind=15 detail=(param) i32 insert=(local.get $p) doc=Expands to: (local.get $p)",
                "l$x kind=15 detail=(local) f64 insert=(local.get $x) doc=Expands to: (local.get $x)",
            }));
  EXPECT_EQ(render_all(complete("    (l=$")), (std::vector<std::string>{
                                                  "l=$p kind=15 detail=(param) i32 insert=(local.set $p $0) format=2",
                                                  "l=$x kind=15 detail=(local) f64 insert=(local.set $x $0) format=2",
                                              }));
  EXPECT_EQ(render_all(complete("    g$")),
            (std::vector<std::string>{
                "g$g kind=15 detail=(global) i32 insert=(global.get $g) doc=Expands to: (global.get $g)",
                "g$k kind=15 detail=(global) f64 insert=(global.get $k) doc=Expands to: (global.get $k)",
            }));
  EXPECT_EQ(render_all(complete("    g=$")), (std::vector<std::string>{
                                                 "g=$g kind=15 detail=(global mut) i32 insert=(global.set $g $0) format=2",
                                             }));
  // Outside every function, and in a function whose parameters have no
  // names, there is nothing to offer: not the keywords either.
  EXPECT_TRUE(complete("l$", OUTSIDE).empty());
  EXPECT_TRUE(complete("l=$", LAST_LINE).empty());
  EXPECT_TRUE(complete("l$", UNNAMED).empty());
  EXPECT_EQ(complete("g$", OUTSIDE).size(), 2u);
}

TEST_F(CompletionTest, NamesAfterDollarByIndexSpace) {
  struct Case {
    std::string_view prefix;
    std::uint32_t line;
    std::vector<std::string> items;
  };
  const std::vector<std::string> functions_and_globals = {
      "add kind=3 detail=function", "work kind=3 detail=function", "none kind=3 detail=function",
      "g kind=6 detail=global",     "k kind=6 detail=global",
  };
  const Case cases[] = {
      {"    call $", IN_WORK,
       {"add kind=3 detail=(i32 i32) -> (i32)", "work kind=3 detail=(i32 f32) -> (no result)",
        "none kind=3 detail=(no params) -> (no result)"}},
      {"    (global.get $", IN_WORK, {"g kind=6 detail=(global mut) i32", "k kind=6 detail=(global) f64"}},
      {"    local.get $", IN_WORK, {"p kind=6 detail=(param) i32", "x kind=6 detail=(local) f64"}},
      {"        br $", IN_WORK, {"outer kind=21 detail=block at line 9", "inner kind=21 detail=loop at line 10"}},
      {"  (func $", IN_WORK, functions_and_globals},
      {"  (elem (i32.const 0) $", OUTSIDE, functions_and_globals},
      // The index space comes from the expression the "$" word is in: the
      // innermost one still open, without the groups nested in it, from its
      // last instruction on.
      {"    (local.set $x (call $", IN_WORK,
       {"add kind=3 detail=(i32 i32) -> (i32)", "work kind=3 detail=(i32 f32) -> (no result)",
        "none kind=3 detail=(no params) -> (no result)"}},
      {"    local.set $x (br $", IN_WORK,
       {"outer kind=21 detail=block at line 9", "inner kind=21 detail=loop at line 10"}},
      {"    (call $add (local.get $", IN_WORK, {"p kind=6 detail=(param) i32", "x kind=6 detail=(local) f64"}},
      {"    (call $add (local.get $p) $", IN_WORK,
       {"add kind=3 detail=(i32 i32) -> (i32)", "work kind=3 detail=(i32 f32) -> (no result)",
        "none kind=3 detail=(no params) -> (no result)"}},
      {"    global.get $g local.get $", IN_WORK, {"p kind=6 detail=(param) i32", "x kind=6 detail=(local) f64"}},
      {"    br_table $outer 0 $", IN_WORK,
       {"outer kind=21 detail=block at line 9", "inner kind=21 detail=loop at line 10"}},
      // A "$" word partly typed: the same list, left to the editor to filter.
      {"    local.get $x", IN_WORK, {"p kind=6 detail=(param) i32", "x kind=6 detail=(local) f64"}},
      {"    (global.get $k-", IN_WORK, {"g kind=6 detail=(global mut) i32", "k kind=6 detail=(global) f64"}},
      // Locals and labels come from the function at the line; names of other
      // index spaces do not need one.
      {"local.get $", OUTSIDE, {}},
      {"br $", LAST_LINE, {}},
      {"local.get $", UNNAMED, {}},
      {"(export \"f\" (func $", LAST_LINE, functions_and_globals},
      {"global.get $", OUTSIDE, {"g kind=6 detail=(global mut) i32", "k kind=6 detail=(global) f64"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.prefix);
    EXPECT_EQ(render_names(complete(c.prefix, c.line)), c.items);
  }
}

// Every item replaces the word being typed at the cursor, marked "[...]" on
// the cursor's line ("|"): its edit's range is the word (byte columns), its
// new text the probed item's, and the editor matches the word against the
// filter text (the label when there is none).
TEST_F(CompletionTest, ItemsReplaceTheWordBeingTyped) {
  struct Case {
    std::string_view marked;
    std::string labels;
    std::string_view probe;  // the label of the item whose edit is shown
    std::string_view new_text;
    std::optional<std::string_view> filter_text = std::nullopt;
  };
  const std::string names = "add work none";
  const Case cases[] = {
      // Instruction families: the piece after the family's prefix; nothing
      // typed yet is an empty word at the cursor.
      {"    (i32.[ad|]", INTEGER_OPS, "add", "add"},
      {"    (i32.[|])", INTEGER_OPS, "add", "add"},
      {"    (i32.[a|dd] (local.get $p))", INTEGER_OPS, "sub", "sub"},
      {"    local.[g|]", "get set tee", "get", "get"},
      {"    (i64.atomic.[rmw16.x|]", I64_ATOMICS, "rmw16.xor_u", "rmw16.xor_u"},
      {"    (br_on_[|]", "null non_null cast cast_fail", "cast", "cast"},
      // Keywords, annotations and doc-comment tags: the word after "(", "(@"
      // or "@".
      {"  ([fu|]", KEYWORDS, "func", "func"},
      {"  ([|]", KEYWORDS, "call", "call"},
      {"    [ca|] $add", KEYWORDS, "call", "call"},
      {"  (@[metadata.co|]", "name producers custom interface use metadata.code.branch_hint dylink",
       "metadata.code.branch_hint", "metadata.code.branch_hint"},
      {"  (@[|]", "name producers custom interface use metadata.code.branch_hint dylink", "name", "name"},
      {"  ;; @[re|]", "param result function todo", "result", "result"},
      // Names: what follows the "$", the "$" left as it is.
      {"    (call $[wo|]", names, "work", "work"},
      {"    (call $[|])", names, "none", "none"},
      {"    (call $[wo|rk] (i32.const 1))", names, "add", "add"},
      {"    local.get $[x$y|]", "p x", "p", "p"},
      {"\xC3\xA9 (global.get $[|]", "g k", "k", "k"},
      {"(call $add (local.get $a) $[|]", names, "add", "add"},
      // Shorthands and typed numbers: the whole shorthand or number, replaced
      // by what it expands to, matched by the label.
      {"    [l$|]", "l$p l$x", "l$x", "(local.get $x)", "l$x"},
      {"    ([l=$x|]", "l=$p l=$x", "l=$p", "(local.set $p $0)", "l=$p"},
      {"    [g=$|]", "g=$g", "g=$g", "(global.set $g $0)", "g=$g"},
      {"    [g$|]", "g$g g$k", "g$k", "(global.get $k)", "g$k"},
      {"    (drop [42i|])", "42i32 42i64", "42i64", "(i64.const 42)", "42i64"},
      {"    [1_0.5f|]", "1_0.5f32 1_0.5f64", "1_0.5f32", "(f32.const 10.5)", "1_0.5f32"},
      {"    [7i3|2]", "7i32", "7i32", "(i32.const 7)", "7i32"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.marked);
    const test_support::MarkedText marked = test_support::parse_marked(c.marked);
    ASSERT_EQ(marked.ranges.size(), 1u);
    std::string text(IN_WORK, '\n');
    text += marked.text;
    std::vector<CompletionEntry> items =
        completions(context_in(text, *module_, IN_WORK, utf16_length(marked.text.substr(0, marked.character))));
    EXPECT_EQ(labels(items), c.labels);
    const Range word{IN_WORK, marked.ranges[0].start_character, IN_WORK, marked.ranges[0].end_character};
    for (const CompletionEntry& item : items) {
      ASSERT_TRUE(item.text_edit) << item.label;
      EXPECT_EQ(item.text_edit->range, word) << item.label;
      if (item.label != c.probe) continue;
      EXPECT_EQ(item.text_edit->new_text, c.new_text);
      EXPECT_EQ(item.filter_text, c.filter_text ? std::optional<std::string>(*c.filter_text) : std::nullopt);
    }
    EXPECT_NE(labels(items).find(c.probe), std::string::npos) << "no item " << c.probe;
  }
}

// After "$" the insert text is the whole "$" word, for an editor that
// replaces a word of its own that holds the "$"; a name that is no plain
// identifier is written quoted, and a quoted name being typed is the word.
TEST(CompletionNames, QuotedNamesAndWholeDollarWords) {
  ParsedDocument parsed("(module (func $\"a \\\"b\\\"\") (func $ok))");
  struct Case {
    std::string_view line;
    std::uint32_t word_start;
    std::uint32_t word_end;
  };
  const Case cases[] = {
      {"call $", 6, 6},
      {"call $o", 6, 7},
      {"call $\"a ", 6, 9},         // inside an open quoted name
      {"(call $\"a \\\"", 7, 12},  // an escaped quote does not close it
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.line);
    std::vector<CompletionEntry> items = completions(
        context_in(c.line, parsed.modules.front(), 0, static_cast<std::uint32_t>(c.line.size())));
    ASSERT_EQ(items.size(), 2u);
    EXPECT_EQ(items[0].label, "a \"b\"");
    EXPECT_EQ(items[0].insert_text, "$\"a \\\"b\\\"\"");
    EXPECT_EQ(items[0].text_edit->new_text, "\"a \\\"b\\\"\"");
    EXPECT_EQ(items[0].filter_text, items[0].text_edit->new_text);
    EXPECT_EQ(items[0].text_edit->range, (Range{0, c.word_start, 0, c.word_end}));
    EXPECT_EQ(items[1].insert_text, "$ok");
    EXPECT_EQ(items[1].text_edit->new_text, "ok");
    EXPECT_EQ(items[1].filter_text, std::nullopt);
  }
  // A quoted name runs on to its closing quote past the cursor; a string
  // that is no name gives no "$" word.
  std::vector<CompletionEntry> inside =
      completions(context_in("(call $\"a b\")", parsed.modules.front(), 0, 9));
  ASSERT_EQ(inside.size(), 2u);
  EXPECT_EQ(inside[1].text_edit->range, (Range{0, 7, 0, 12}));
  EXPECT_EQ(labels(completions(context_in("(export \"$\" (func $o", parsed.modules.front(), 0, 11))), KEYWORDS);
}

TEST_F(CompletionTest, NothingToCompleteBeforeTheCursor) {
  EXPECT_TRUE(complete("").empty());
  EXPECT_TRUE(complete("   \t").empty());
  EXPECT_TRUE(complete("\xE2\x80\x83").empty());  // an em space is white space too
  // A line past the text.
  const ModuleSymbols empty{new_symbol_table(), {}};
  EXPECT_TRUE(completions(context_in("(module)\n", empty, 1, 0)).empty());
  EXPECT_TRUE(completions(context_in("", empty, 0, 0)).empty());
}

// Only the text before the cursor counts, measured in UTF-16 code units, and
// a "\r" before the line break is not part of the line.
TEST_F(CompletionTest, PrefixEndsAtTheCursor) {
  const std::string text = "  ;; \xF0\x9F\x98\x80 i32.add local.get\r\n";
  // Cursor after "i32." : the emoji counts two units.
  EXPECT_EQ(completions(context_in(text, *module_, 0, 12)).size(), 33u);
  // Cursor inside the emoji's surrogate pair lands after it: blanks and a
  // comment opener only, which is not empty, so the keywords.
  EXPECT_EQ(labels(completions(context_in(text, *module_, 0, 6))), KEYWORDS);
  // Cursor far past the end: the whole line without its "\r", which ends in
  // the local family's "get".
  EXPECT_EQ(labels(completions(context_in(text, *module_, 0, 99))), "get set tee");
  EXPECT_EQ(labels(completions(context_in("local.\r\n", *module_, 0, 99))), "get set tee");
}

TEST(CompletionBuilders, FieldsAndKinds) {
  CompletionEntry plain;
  plain.label = "x";
  EXPECT_EQ(new_item("x"), plain);
  CompletionEntry described = plain;
  described.detail = "d";
  described.documentation = "doc";
  EXPECT_EQ(with_documentation(with_detail(new_item_from_string("x"), "d"), "doc"), described);
  EXPECT_EQ(keyword_item("br", "Branch to label"),
            (CompletionEntry{"br", "Branch to label", std::nullopt, std::nullopt, InsertFormat::Unset,
                             CompletionKind::Keyword}));
}

}  // namespace
}  // namespace quarnel
