// Completion items for a table of line prefixes: the context each prefix
// selects and the exact items it gives.

#include <gtest/gtest.h>

#include <fmt/format.h>

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "features/completion.h"
#include "native/server/request_frame.h"
#include "parser/module_symbols.h"
#include "support/marked_text.h"
#include "support/parsed.h"
#include "tree_sitter_bindings/analysis_parse.h"
#include "tree_sitter_bindings/parser.h"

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

// A text with `inserted` as a line of its own at line `line` (the later
// lines one further down, empty lines added before it past the text's end).
std::string with_line(std::string_view text, std::uint32_t line, std::string_view inserted) {
  std::size_t at = 0;
  std::uint32_t i = 0;
  for (; i < line && at < text.size(); ++i) at = text.find('\n', at) + 1;
  std::string out(text.substr(0, at));
  out.append(line - i, '\n');
  out += inserted;
  out += '\n';
  out += text.substr(at);
  return out;
}

std::uint32_t utf16_length(std::string_view s) {
  std::uint32_t units = 0;
  for (unsigned char c : s) {
    if ((c & 0xC0) != 0x80) units += c >= 0xF0 ? 2 : 1;
  }
  return units;
}

// The items at an LSP position of a text parsed as the server parses it for
// analysis, with the names of `module`.
std::vector<CompletionEntry> completions_at(const std::string& text, const ModuleSymbols& module,
                                            std::uint32_t line, std::uint32_t character) {
  TSParser* parser = create_parser();
  AnalysisParse parse = parse_for_analysis(parser, text, nullptr, nullptr);
  ts_parser_delete(parser);
  RequestContext context =
      context_at(text, parse.tree, std::span<const ModuleSymbols>(&module, 1), lsp::Position{line, character});
  context.recovery = parse.recovery.get();
  std::vector<CompletionEntry> items = completions(context);
  ts_tree_delete(parse.tree);
  return items;
}

class CompletionTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    module_ = new ModuleSymbols(ParsedDocument(MODULE).modules.front());
  }
  static void TearDownTestSuite() { delete module_; }

  // The items for a cursor at the end of `prefix`, written on a line of its
  // own inserted as line `line` of the module (the module's names are those
  // of the text without it).
  static std::vector<CompletionEntry> complete(std::string_view prefix, std::uint32_t line = IN_WORK) {
    const std::string text = with_line(MODULE, line, std::string(prefix) + " trailing text after the cursor");
    return completions_at(text, *module_, line, utf16_length(prefix));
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

// Every field of an item, absent ones left out, and the text its edit
// writes where that is not its label.
std::string render(const CompletionEntry& item) {
  std::string out = fmt::format("{} kind={}", item.label, static_cast<int>(item.kind));
  if (item.detail) out += fmt::format(" detail={}", *item.detail);
  if (item.insert_text) out += fmt::format(" insert={}", *item.insert_text);
  if (item.text_edit && item.text_edit->new_text != item.label) out += fmt::format(" edit={}", item.text_edit->new_text);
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
      {"42i32", {"42i32 kind=15 detail=Expand to: (i32.const 42) edit=(i32.const 42)"}},
      {"  (1_000.5f64", {"1_000.5f64 kind=15 detail=Expand to: (f64.const 1000.5) edit=(f64.const 1000.5)"}},
      {"x7i64", {"7i64 kind=15 detail=Expand to: (i64.const 7) edit=(i64.const 7)"}},
      {"é3f32", {"3f32 kind=15 detail=Expand to: (f32.const 3) edit=(f32.const 3)"}},
      // A suffix typed in part: every suffix it may become.
      {"  (42i",
       {"42i32 kind=15 detail=Expand to: (i32.const 42) edit=(i32.const 42)",
        "42i64 kind=15 detail=Expand to: (i64.const 42) edit=(i64.const 42)"}},
      {"1.5f6", {"1.5f64 kind=15 detail=Expand to: (f64.const 1.5) edit=(f64.const 1.5)"}},
      {"  1_0f3", {"1_0f32 kind=15 detail=Expand to: (f32.const 10) edit=(f32.const 10)"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.prefix);
    EXPECT_EQ(render_all(complete(c.prefix)), c.items);
  }
  // No digit before the suffix, or nothing before it: the later contexts decide.
  for (std::string_view prefix : {"i32", "_i32", "._i64", "(local $x i32", "\xC3\xA9i32", "abcf64", "(f", "x1i"}) {
    SCOPED_TRACE(prefix);
    const std::vector<CompletionEntry> items = complete(prefix);
    EXPECT_FALSE(items.empty());
    for (const CompletionEntry& item : items) EXPECT_NE(item.kind, CompletionKind::Snippet) << item.label;
  }
  // A name that holds digits is no number in part.
  EXPECT_EQ(labels(complete("    (local.get $x1f")), "p x");
}

TEST_F(CompletionTest, LocalAndGlobalShorthands) {
  EXPECT_EQ(render_all(complete("    l$")),
            (std::vector<std::string>{
                "l$p kind=15 detail=(param) i32 edit=(local.get $p) doc=Expands to: (local.get $p)",
                "l$x kind=15 detail=(local) f64 edit=(local.get $x) doc=Expands to: (local.get $x)",
            }));
  EXPECT_EQ(render_all(complete("    (l=$")), (std::vector<std::string>{
                                                  "l=$p kind=15 detail=(param) i32 edit=(local.set $p $0) format=2",
                                                  "l=$x kind=15 detail=(local) f64 edit=(local.set $x $0) format=2",
                                              }));
  EXPECT_EQ(render_all(complete("    g$")),
            (std::vector<std::string>{
                "g$g kind=15 detail=(global) i32 edit=(global.get $g) doc=Expands to: (global.get $g)",
                "g$k kind=15 detail=(global) f64 edit=(global.get $k) doc=Expands to: (global.get $k)",
            }));
  EXPECT_EQ(render_all(complete("    g=$")), (std::vector<std::string>{
                                                 "g=$g kind=15 detail=(global mut) i32 edit=(global.set $g $0) format=2",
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
  const std::vector<std::string> functions = {
      "add kind=3 detail=(func (param i32 i32) (result i32))",
      "work kind=3 detail=(func (param i32 f32))",
      "none kind=3 detail=(func)",
  };
  const std::vector<std::string> locals = {"p kind=6 detail=(param i32)", "x kind=6 detail=(local f64)"};
  const std::vector<std::string> globals = {"g kind=6 detail=(global (mut i32))", "k kind=6 detail=(global f64)"};
  const std::vector<std::string> label_items = {"outer kind=21 detail=block at line 9",
                                                "inner kind=21 detail=loop at line 10"};
  const Case cases[] = {
      {"    call $", IN_WORK, functions},
      {"    (global.get $", IN_WORK, globals},
      {"    local.get $", IN_WORK, locals},
      {"        br $", IN_WORK, label_items},
      // A module field's own name is a new one.
      {"  (func $", OUTSIDE, {}},
      {"  (elem (i32.const 0) $", OUTSIDE, functions},
      // The index space comes from the form the "$" word is in: the innermost
      // one still open, from its last instruction on, the groups nested in it
      // left out.
      {"    (local.set $x (call $", IN_WORK, functions},
      {"    local.set $x (br $", IN_WORK, label_items},
      {"    (call $add (local.get $", IN_WORK, locals},
      {"    (call $add (local.get $p) $", IN_WORK, functions},
      {"    global.get $g local.get $", IN_WORK, locals},
      {"    br_table $outer 0 $", IN_WORK, label_items},
      // A "$" word partly typed: the same list, left to the editor to filter.
      {"    local.get $x", IN_WORK, locals},
      {"    (global.get $k-", IN_WORK, globals},
      // Locals and labels come from the function at the line; names of other
      // index spaces do not need one.
      {"local.get $", OUTSIDE, {}},
      {"br $", LAST_LINE, {}},
      {"local.get $", UNNAMED, {}},
      {"(export \"f\" (func $", LAST_LINE, functions},
      {"global.get $", OUTSIDE, globals},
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
      // Keywords, instructions, annotations and doc-comment tags: the word
      // after "(", "(@" or "@" (what a place offers is tested on its own).
      {"  ([fu|]", "", "param", "param"},
      {"  ([|]", "", "call", "call"},
      {"    [ca|] $add", "", "call", "call"},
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
    std::vector<CompletionEntry> items = completions_at(with_line(MODULE, IN_WORK, marked.text), *module_, IN_WORK,
                                                        utf16_length(marked.text.substr(0, marked.character)));
    if (!c.labels.empty()) EXPECT_EQ(labels(items), c.labels);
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
  const std::string document = "(module (func $\"a \\\"b\\\"\") (func $ok)\n  (func $user\n  ))\n";
  const ModuleSymbols module = ParsedDocument(document).modules.front();
  auto complete_in_body = [&](std::string_view line, std::uint32_t character) {
    return completions_at(with_line(document, 2, line), module, 2, character);
  };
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
    std::vector<CompletionEntry> items = complete_in_body(c.line, static_cast<std::uint32_t>(c.line.size()));
    ASSERT_EQ(items.size(), 3u);
    EXPECT_EQ(items[0].label, "a \"b\"");
    EXPECT_EQ(items[0].insert_text, "$\"a \\\"b\\\"\"");
    EXPECT_EQ(items[0].text_edit->new_text, "\"a \\\"b\\\"\"");
    EXPECT_EQ(items[0].filter_text, items[0].text_edit->new_text);
    EXPECT_EQ(items[0].text_edit->range, (Range{2, c.word_start, 2, c.word_end}));
    EXPECT_EQ(items[1].insert_text, "$ok");
    EXPECT_EQ(items[1].text_edit->new_text, "ok");
    EXPECT_EQ(items[1].filter_text, std::nullopt);
  }
  // A quoted name runs on to its closing quote past the cursor; a string
  // that is no name gives no "$" word.
  std::vector<CompletionEntry> inside = complete_in_body("(call $\"a b\")", 9);
  ASSERT_EQ(inside.size(), 3u);
  EXPECT_EQ(inside[1].text_edit->range, (Range{2, 7, 2, 12}));
  EXPECT_TRUE(completions_at("(export \"$\" (func $o", module, 0, 11).empty());
}

// One item of each index space, each named apart; "<>" marks the line the
// tests type on, inside a block of a function's body.
const char* const SPACES = R"((module
  (type $point (struct (field $x i32) (field $y (mut f64))))
  (type $bytes (array (mut i8)))
  (type $maker (func (param i32) (result (ref $point))))
  (tag $oops (param i32))
  (table $tab 1 funcref)
  (memory $mem 1)
  (data $text "abc")
  (elem $fns func $run)
  (global $count (mut i32) (i32.const 0))
  (func $run (param $n i32) (local $p (ref null $point))
    (block $exit
      (nop)
<>
    ))
)";

// The items at the end of `typed`, written in place of "<>" of SPACES (on
// the line of its own) or, with `at_module_level`, on a new line after the
// global.
std::vector<CompletionEntry> complete_in_spaces(std::string_view typed, bool at_module_level = false) {
  static const ModuleSymbols* module = new ModuleSymbols(ParsedDocument(
      [] { std::string t = SPACES; t.replace(t.find("<>"), 2, ""); return t; }()).modules.front());
  std::string text = SPACES;
  const std::size_t mark = text.find("<>");
  text.replace(mark, 2, "");
  std::uint32_t line = 13;
  if (at_module_level) {
    text = with_line(text, 10, typed);
    line = 10;
  } else {
    text.insert(mark, typed);
  }
  return completions_at(text, *module, line, utf16_length(typed));
}

// After "$": the names of the space the instruction or keyword before it
// takes, and no others; the fields of the struct a field instruction names.
TEST(CompletionSpaces, NamesOfTheSpaceTakenWhereTheNameIsTyped) {
  struct Case {
    std::string_view typed;
    std::string names;
    bool at_module_level = false;
  };
  const std::string types = "point bytes maker";
  const Case cases[] = {
      {"      struct.new $", types},
      {"      (array.new_default $", types},
      {"      call_ref $", types},
      {"      (ref.null $", types},
      {"      (ref.test (ref null $", types},
      {"      (ref.cast (ref $", types},
      {"      (call_indirect $tab (type $", types},
      {"      (struct.get $point $", "x y"},
      {"      struct.set $point $x (struct.get $point $", "x y"},
      {"      (struct.get $", types},
      {"      throw $", "oops"},
      {"      (try_table (catch $", "oops"},
      {"      (try_table (catch $oops $", "exit"},
      {"      (try_table (catch_all $", "exit"},
      {"      table.get $", "tab"},
      {"      (call_indirect $", "tab"},
      {"      memory.size $", "mem"},
      {"      (i32.load $", "mem"},
      {"      data.drop $", "text"},
      {"      memory.init $mem $", "text"},
      {"      (array.new_data $bytes $", "text"},
      {"      elem.drop $", "fns"},
      {"      (table.init $tab $", "fns"},
      {"      br $", "exit"},
      {"      (br_if $", "exit"},
      {"      (call $", "run"},
      {"      (ref.func $", "run"},
      {"      global.set $", "count"},
      {"      (local.tee $", "n p"},
      // Names declared anew, and keywords that take no index: none.
      {"      (block $", ""},
      {"      (local.get $n) (drop $", ""},
      // Outside functions.
      {"  (func $f (param $a (ref $", types, true},
      {"  (global $g (ref null $", types, true},
      {"  (type $sub (sub $", types, true},
      {"  (table funcref (elem $", "run", true},
      {"  (elem declare func $run $", "run", true},
      {"  (start $", "run", true},
      {"  (export \"m\" (memory $", "mem", true},
      {"  (export \"t\" (tag $", "oops", true},
      {"  (data (memory $", "mem", true},
      // A module field's own name is a new one.
      {"  (tag $", "", true},
      {"  (elem $", "", true},
      {"  (type $", "", true},
      {"  (import \"m\" \"f\" (func $", "", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.typed);
    EXPECT_EQ(labels(complete_in_spaces(c.typed, c.at_module_level)), c.names);
  }
  // Each space's items say what they name, types as the text writes them.
  EXPECT_EQ(render_names(complete_in_spaces("      struct.new $")),
            (std::vector<std::string>{
                "point kind=7 detail=(struct (field $x i32) (field $y (mut f64)))",
                "bytes kind=7 detail=(array (mut i8))",
                "maker kind=7 detail=(func (param i32) (result (ref $point)))",
            }));
  EXPECT_EQ(render_names(complete_in_spaces("      (struct.get $point $")),
            (std::vector<std::string>{"x kind=5 detail=(field $x i32)", "y kind=5 detail=(field $y (mut f64))"}));
  EXPECT_EQ(render_names(complete_in_spaces("      (local.get $")),
            (std::vector<std::string>{"n kind=6 detail=(param i32)", "p kind=6 detail=(local (ref null $point))"}));
  EXPECT_EQ(render_names(complete_in_spaces("      throw $")),
            (std::vector<std::string>{"oops kind=23 detail=(tag (param i32))"}));
  EXPECT_EQ(render_names(complete_in_spaces("      table.get $")),
            (std::vector<std::string>{"tab kind=18 detail=(table 1 funcref)"}));
  EXPECT_EQ(render_names(complete_in_spaces("      memory.size $")),
            (std::vector<std::string>{"mem kind=18 detail=(memory 1)"}));
  EXPECT_EQ(render_names(complete_in_spaces("      data.drop $")),
            (std::vector<std::string>{"text kind=18 detail=(data) 3 bytes"}));
  EXPECT_EQ(render_names(complete_in_spaces("      elem.drop $")),
            (std::vector<std::string>{"fns kind=18 detail=(elem) (ref func) 1 function"}));
}

const std::string VALUE_TYPES =
    "i32 i64 f32 f64 v128 funcref externref anyref eqref i31ref structref arrayref exnref nullref nullfuncref "
    "nullexternref nullexnref";
const std::string STORAGE_TYPES =
    "i32 i64 f32 f64 v128 i8 i16 funcref externref anyref eqref i31ref structref arrayref exnref nullref "
    "nullfuncref nullexternref nullexnref";
const std::string HEAP_TYPES = "func extern any eq i31 struct array exn none nofunc noextern noexn";

// The instructions follow the keywords of a place: every instruction without
// a dot by name, the others by their family ("i32.").
void expect_keywords_then_instructions(const std::vector<CompletionEntry>& items, std::string_view keywords) {
  std::string shown = labels(items);
  ASSERT_TRUE(shown.starts_with(keywords)) << shown;
  for (std::string_view label : {"i32.", "i8x16.", "local.", "struct.", "block", "if", "call", "br_table", "drop"}) {
    EXPECT_NE((" " + shown + " ").find(" " + std::string(label) + " "), std::string::npos) << label;
  }
  for (std::string_view label : {"i32.add", "func", "param", "module", "i32", "mut", "then", "catch"}) {
    if (keywords.find(label) != std::string_view::npos) continue;
    EXPECT_EQ((" " + shown + " ").find(" " + std::string(label) + " "), std::string::npos) << label;
  }
}

// Where a word is typed: the value types where a type is written, the
// keywords that can stand there, the instructions in a body.
TEST(CompletionPlaces, WordsThatCanStandWhereTheWordIsTyped) {
  struct Case {
    std::string_view typed;
    std::string words;
    bool at_module_level = false;
  };
  const Case cases[] = {
      {"  (func $f (param $x i", VALUE_TYPES, true},
      {"  (func $f (param i32) (result ", VALUE_TYPES, true},
      {"  (func $f (local $l f", VALUE_TYPES, true},
      {"  (global $g (mut ", VALUE_TYPES, true},
      {"  (global $g ", VALUE_TYPES, true},
      {"  (type $t (struct (field $a ", STORAGE_TYPES, true},
      {"  (type $t (array (mut ", STORAGE_TYPES, true},
      {"  (table $t 1 ", "funcref externref anyref eqref i31ref structref arrayref exnref nullref nullfuncref "
                       "nullexternref nullexnref", true},
      {"  (func $f (param (ref ", "null " + HEAP_TYPES, true},
      {"  (func $f (param (ref null ", HEAP_TYPES, true},
      {"      ref.null ", HEAP_TYPES},
      {"      (ref.null f", HEAP_TYPES},
      // What opens a group there.
      {"  (func $f (param (", "ref", true},
      {"  (type $t (struct (field $a (", "mut ref", true},
      {"  (global $g (", "import export mut ref", true},
      {"  (type $t (", "func struct array sub", true},
      {"  (type $t (sub final (", "func struct array", true},
      {"  (type $t (struct (", "field", true},
      {"  (rec (", "type", true},
      {"  (import \"m\" \"f\" (", "func global table memory tag", true},
      {"  (", "type rec import export func global table memory tag elem data start", true},
      {"  (type $t (sub ", "final", true},
      {"  (elem ", "declare func funcref externref anyref eqref i31ref structref arrayref exnref nullref "
                 "nullfuncref nullexternref nullexnref", true},
      // Inside a folded instruction only its immediates stand bare.
      {"      (i32.add ", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.typed);
    EXPECT_EQ(labels(complete_in_spaces(c.typed, c.at_module_level)), c.words);
  }
  // Bodies: the keywords of the place, then the instructions.
  struct BodyCase {
    std::string_view typed;
    std::string_view keywords;
    bool at_module_level = false;
  };
  const BodyCase bodies[] = {
      {"      (i", ""},
      {"      i", ""},
      {"      (local.get $n) (", ""},
      {"      (if (local.get $n) (", "then"},
      {"      (if (result i32) (local.get $n) (then) (", "else"},
      {"      (if (", "type param result then"},
      {"      (try_table (", "type param result catch catch_ref catch_all catch_all_ref"},
      {"      (try_table (catch $oops 0) (", "catch catch_ref catch_all catch_all_ref"},
      {"      (block (", "type param result"},
      {"      block (", "type param result"},
      {"  (func $f (", "type import export param result local", true},
      {"  (func $f (param i32) (", "type import export param result local", true},
      {"  (func $f (param i32) (nop) (", "", true},
      {"  (global $g i32 (", "", true},
      {"  (global $g (mut i32) (", "", true},
  };
  for (const BodyCase& c : bodies) {
    SCOPED_TRACE(c.typed);
    expect_keywords_then_instructions(complete_in_spaces(c.typed, c.at_module_level), c.keywords);
  }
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
