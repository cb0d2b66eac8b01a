/*
 * Checks the keyword and annotation documentation tables as data: keys match a list file and
 * ascend by unsigned bytes, each row splits into the prose, signature and example shape, chosen
 * texts match in full, examples balance their parentheses, and lookup_doc finds exact keys only.
 * The shared helpers split_doc_row and parse_signature do the parsing. The sets and maps here say
 * which rows lack a signature, which carry a word signature and which keep a fixed text. Some
 * tests pin row counts, so adding or removing a row means updating those numbers and the key list
 * file together.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <map>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "doc_row.h"
#include "features/hover_docs.h"

namespace quarnel {
namespace {

using test::parse_signature;
using test::split_doc_row;

// Reads one key per line from keyword_keys.txt in the directory QUARNEL_DOCS_TEST_DIR names and
// skips empty lines; a file that cannot be opened yields an empty list, which the size assertion
// then rejects.
std::vector<std::string> expected_keyword_keys() {
  std::ifstream in(std::string(QUARNEL_DOCS_TEST_DIR) + "/keyword_keys.txt");
  std::vector<std::string> keys;
  for (std::string line; std::getline(in, line);) {
    if (!line.empty()) keys.push_back(line);
  }
  return keys;
}

// Rows documented without a signature line.
const std::set<std::string_view> NO_SIGNATURE = {
    "align", "any", "anyref", "array", "arrayref", "catch", "catch_all", "catch_all_ref", "catch_ref",
    "data", "declare", "do", "drop", "elem", "else", "end", "eq", "eqref", "exnref", "export", "extern",
    "externref", "f32", "f32x4", "f64", "f64x2", "field", "final", "func", "funcref", "global", "i16",
    "i16x8", "i31", "i31ref", "i32", "i32x4", "i64", "i64x2", "i8", "i8x16", "import", "local", "memory",
    "module", "mut", "noexn", "noextern", "nofunc", "none", "nop", "null", "nullexnref", "nullexternref",
    "nullfuncref", "nullref", "offset", "param", "rec", "ref", "result", "return", "return_call", "shared",
    "start", "struct", "structref", "sub", "table", "tag", "then", "try", "type", "unreachable", "v128",
};

// Rows whose signature is a few plain words rather than a type.
const std::map<std::string_view, std::string_view> WORD_SIGNATURES = {
    {"block", "Varies"},
    {"br", "Varies"},
    {"call_indirect", "Varies"},
    {"if", "Varies"},
    {"loop", "Varies"},
    {"try_table", "Varies"},
    {"local.get", "Varies based on local type"},
    {"local.set", "Varies based on local type"},
    {"local.tee", "Varies based on local type"},
    {"global.get", "Varies based on global type"},
    {"global.set", "Varies based on global type"},
    {"call", "Varies based on function"},
    {"data.drop", "None"},
    {"elem.drop", "None"},
};

// Texts kept exactly as the original reference gives them.
const std::map<std::string_view, std::string_view> FIXED_KEYWORD_TEXTS = {
    {"i32.add",
     "Add two i32 values.\n\nSignature: `(param i32 i32) (result i32)`\n\nExample:\n\n```wat\n"
     "(i32.add (i32.const 5) (i32.const 3))  ;; Returns 8\n```"},
    {"global.get",
     "Get the value of a global variable by name or index.\n\nSignature: Varies based on global type\n\n"
     "Example:\n\n```wat\n(global $counter (mut i32) (i32.const 0))\n\n(func $read_counter (result i32)\n"
     "  (global.get $counter)\n)\n```"},
    {"data.drop",
     "Drop a passive data segment, freeing its memory.\n\nSignature: None\n\nExample:\n\n```wat\n"
     "(data $my_data \"Hello\")\n(data.drop $my_data)  ;; Data segment can no longer be used\n```"},
    {"nop", "No operation. Does nothing.\n\nExample:\n\n```wat\n(nop)  ;; Useful for debugging or as placeholder\n```"},
    {"atomic.fence",
     "Ensure memory ordering between atomic and non-atomic operations. This is a sequentially consistent fence "
     "that prevents reordering of memory accesses across the fence.\n\nSignature: `()`\n\nExample:\n\n```wat\n"
     ";; Memory fence for ordering guarantees\n(atomic.fence)\n```"},
    {"i32x4.add",
     "Add two i32x4 vectors lane-wise.\n\nSignature: `(param v128 v128) (result v128)`\n\nExample:\n\n```wat\n"
     "(i32x4.add (local.get $a) (local.get $b))\n```"},
};

// Annotation texts compared in full; producers is not listed and is checked by its opening and its
// field names instead.
const std::map<std::string_view, std::string_view> FIXED_ANNOTATION_TEXTS = {
    {"custom",
     "Custom section annotation for embedding arbitrary data.\n\nAllows embedding custom data sections in the "
     "WebAssembly binary. The section name is the first string, followed by content bytes.\n\nExample:\n\n"
     "```wat\n(module\n  (@custom \"my_section\" \"arbitrary data here\")\n  (@custom \"version\" \"1.0.0\"))\n```"},
    {"dylink",
     "Dynamic linking metadata.\n\nContains information needed for dynamic linking of WebAssembly modules, "
     "including memory and table requirements.\n\nExample:\n\n```wat\n(module\n  (@dylink\n    (mem-info "
     "(memory 1 2 4))\n    (needed \"libfoo.so\")))\n```"},
    {"interface",
     "Component model interface annotation.\n\nUsed in WebAssembly Component Model for defining interfaces and "
     "their functions. Part of the WASI (WebAssembly System Interface) ecosystem.\n\nExample:\n\n```wat\n"
     "(@interface func (export \"greet\")\n  (param \"name\" string)\n  (result string))\n```"},
    {"metadata.code.branch_hint",
     "Branch hint metadata for optimization.\n\nProvides hints to the WebAssembly engine about likely branch "
     "directions, allowing for better code generation and optimization.\n\nExample:\n\n```wat\n"
     "(func $likely_true (param $cond i32) (result i32)\n  (@metadata.code.branch_hint \"\\00\")  ;; likely "
     "false\n  (if (result i32) (local.get $cond)\n    (then (i32.const 1))\n    (else (i32.const 0))))\n```"},
    {"name",
     "Custom name section annotation used for debugging and tooling.\n\nProvides human-readable names for "
     "functions, locals, globals, and other WebAssembly constructs. Used by debuggers and source mapping "
     "tools.\n\nExample:\n\n```wat\n(module (@name \"my_module\")\n  (func $add (@name \"addition\")\n    "
     "(param $x i32) (param $y i32) (result i32)\n    (i32.add (local.get $x) (local.get $y))))\n```"},
    {"use",
     "Component model import annotation.\n\nReferences types or resources from other interfaces in the "
     "Component Model.\n\nExample:\n\n```wat\n(@use (interface \"wasi:filesystem/types\")\n  (type "
     "$descriptor))\n```"},
};

// Depth of parentheses over WebAssembly text, skipping strings, line comments
// and (nested) block comments. Returns the number of top-level forms, or -1
// when the parentheses or strings do not balance.
int top_level_forms(std::string_view text) {
  int depth = 0;
  int forms = 0;
  std::size_t i = 0;
  while (i < text.size()) {
    // A line comment runs to the newline, so parentheses inside it are not counted.
    if (text.substr(i).starts_with(";;")) {
      while (i < text.size() && text[i] != '\n') ++i;
    } else if (text.substr(i).starts_with("(;")) {
      // Block comments nest: each "(;" raises nesting and each ";)" lowers it, and the loop stops
      // at zero, so "(; a (; b ;) c ;)" is skipped whole.
      int nesting = 0;
      do {
        if (text.substr(i).starts_with("(;")) {
          ++nesting;
          i += 2;
        } else if (text.substr(i).starts_with(";)")) {
          --nesting;
          i += 2;
        } else {
          ++i;
        }
      } while (nesting > 0 && i < text.size());
      // Text that ends inside a block comment counts as unbalanced.
      if (nesting > 0) return -1;
    } else if (text[i] == '"') {
      // Inside a string a backslash skips the next character, so an escaped quote does not end it;
      // reaching the end without a closing quote counts as unbalanced.
      ++i;
      while (i < text.size() && text[i] != '"') i += text[i] == '\\' ? 2 : 1;
      if (i >= text.size()) return -1;
      ++i;
    } else {
      if (text[i] == '(') {
        // Only an opening parenthesis at depth zero starts a form: "(a (b)) (c)" counts 2.
        if (depth == 0) ++forms;
        ++depth;
      } else if (text[i] == ')') {
        // A closing parenthesis that takes depth below zero fails at once.
        if (--depth < 0) return -1;
      }
      ++i;
    }
  }
  // Forms still open at the end also give -1.
  return depth == 0 ? forms : -1;
}

// Keys must equal the list file in order; the test also pins the length of the list and the number
// of keys without a dot.
TEST(DocTables, KeywordKeysAreTheListedOnesInByteOrder) {
  const auto expected = expected_keyword_keys();
  ASSERT_EQ(expected.size(), 640u);
  ASSERT_EQ(KEYWORD_DOCS.size(), expected.size());
  for (std::size_t i = 0; i < expected.size(); ++i) {
    EXPECT_EQ(KEYWORD_DOCS[i].key, expected[i]) << "row " << i;
  }
  std::size_t undotted = std::count_if(KEYWORD_DOCS.begin(), KEYWORD_DOCS.end(),
                                       [](const DocEntry& e) { return e.key.find('.') == std::string_view::npos; });
  EXPECT_EQ(undotted, 95u);
}

// Bytes are compared as unsigned char, so the order does not depend on whether char is signed; the
// strict comparison also rejects duplicate keys.
TEST(DocTables, RowsStrictlyAscendByUnsignedBytes) {
  for (std::span<const DocEntry> table : {std::span<const DocEntry>(KEYWORD_DOCS),
                                          std::span<const DocEntry>(ANNOTATION_DOCS)}) {
    for (std::size_t i = 1; i < table.size(); ++i) {
      const auto a = table[i - 1].key;
      const auto b = table[i].key;
      EXPECT_TRUE(std::lexicographical_compare(a.begin(), a.end(), b.begin(), b.end(),
                                               [](char x, char y) {
                                                 return static_cast<unsigned char>(x) <
                                                        static_cast<unsigned char>(y);
                                               }))
          << a << " before " << b;
    }
  }
  // Annotation keys are listed in full, so together with the ascent check this fixes both their
  // set and their order.
  std::vector<std::string_view> annotation_keys;
  for (const auto& e : ANNOTATION_DOCS) annotation_keys.push_back(e.key);
  EXPECT_EQ(annotation_keys, (std::vector<std::string_view>{"custom", "dylink", "interface",
                                                            "metadata.code.branch_hint", "name", "producers",
                                                            "use"}));
}

// Checks each keyword row for size bounds, no trailing newline, no carriage returns or tabs, and a
// valid split. Rows in NO_SIGNATURE must lack a signature, WORD_SIGNATURES rows must carry their
// exact words, and all others must parse as typed; the two counters then pin the size of each
// group.
TEST(DocTables, EveryKeywordRowHasTheFixedForm) {
  std::size_t signatures = 0;
  std::size_t typed_signatures = 0;
  for (const auto& e : KEYWORD_DOCS) {
    SCOPED_TRACE(std::string(e.key));
    EXPECT_GE(e.markdown.size(), 92u);
    EXPECT_LE(e.markdown.size(), 870u);
    EXPECT_FALSE(e.markdown.ends_with("\n"));
    EXPECT_EQ(e.markdown.find('\r'), std::string_view::npos);
    EXPECT_EQ(e.markdown.find('\t'), std::string_view::npos);
    const auto parts = split_doc_row(e.markdown);
    ASSERT_TRUE(parts.has_value());
    // One paragraph of prose; only "type" has several, with a bulleted list.
    if (e.key == "type") {
      EXPECT_NE(parts->prose.find("\n\n- "), std::string_view::npos);
    } else {
      EXPECT_EQ(parts->prose.find('\n'), std::string_view::npos);
    }
    // The prose must not hold the markers split_doc_row looks for, which would mean a misplaced
    // signature or example.
    EXPECT_EQ(parts->prose.find("Signature:"), std::string_view::npos);
    EXPECT_EQ(parts->prose.find("```"), std::string_view::npos);
    if (NO_SIGNATURE.contains(e.key)) {
      EXPECT_FALSE(parts->signature.has_value());
      continue;
    }
    ASSERT_TRUE(parts->signature.has_value());
    ++signatures;
    if (auto words = WORD_SIGNATURES.find(e.key); words != WORD_SIGNATURES.end()) {
      EXPECT_EQ(*parts->signature, words->second);
    } else {
      ++typed_signatures;
      EXPECT_TRUE(parse_signature(*parts->signature).has_value()) << *parts->signature;
    }
  }
  EXPECT_EQ(signatures, 565u);
  EXPECT_EQ(typed_signatures, 551u);
}

// Annotation rows never have a signature; their prose must be a one-line summary, a blank line,
// then a description.
TEST(DocTables, EveryAnnotationRowHasTheFixedForm) {
  for (const auto& e : ANNOTATION_DOCS) {
    SCOPED_TRACE(std::string(e.key));
    EXPECT_FALSE(e.markdown.ends_with("\n"));
    const auto parts = split_doc_row(e.markdown);
    ASSERT_TRUE(parts.has_value());
    EXPECT_FALSE(parts->signature.has_value());
    // A one-line summary, then the description.
    const auto summary_end = parts->prose.find("\n\n");
    ASSERT_NE(summary_end, std::string_view::npos);
    EXPECT_EQ(parts->prose.substr(0, summary_end).find('\n'), std::string_view::npos);
    // Requires text after the blank line, so a summary followed only by the separator fails.
    EXPECT_GT(parts->prose.size(), summary_end + 2);
  }
}

TEST(DocTables, TextsGivenInFullAreKeptExactly) {
  for (const auto& [key, text] : FIXED_KEYWORD_TEXTS) {
    // lookup_doc returns an optional, so this one comparison checks both that the key is present
    // and that its text matches.
    EXPECT_EQ(lookup_doc(KEYWORD_DOCS, key), text) << key;
  }
  for (const auto& [key, text] : FIXED_ANNOTATION_TEXTS) {
    EXPECT_EQ(lookup_doc(ANNOTATION_DOCS, key), text) << key;
  }
  // producers must open with a fixed summary and mention each field both in its bulleted list and
  // in its example.
  const auto producers = lookup_doc(ANNOTATION_DOCS, "producers");
  ASSERT_TRUE(producers.has_value());
  EXPECT_TRUE(producers->starts_with(
      "Records information about tools that produced or processed this module.\n\n"
      "Contains producer metadata including:\n\n"));
  for (std::string_view field : {"- `language`", "- `processed-by`", "- `sdk`", "(language \"",
                                 "(processed-by \"", "(sdk \""}) {
    EXPECT_NE(producers->find(field), std::string_view::npos) << field;
  }
}

// Every example needs at least one balanced form; outside the listed fragments, a keyword example
// must be exactly one form that starts with "(module". Annotation examples need only balance.
TEST(DocTables, ExamplesAreBalancedModules) {
  // Fragments kept from the original texts; every other example is one module.
  const std::set<std::string_view> fragments = {"i32.add", "global.get", "data.drop", "nop", "atomic.fence",
                                                "i32x4.add"};
  for (const auto& e : KEYWORD_DOCS) {
    SCOPED_TRACE(std::string(e.key));
    const auto parts = split_doc_row(e.markdown);
    ASSERT_TRUE(parts.has_value());
    const int forms = top_level_forms(parts->example);
    EXPECT_GE(forms, 1);
    if (!fragments.contains(e.key)) {
      EXPECT_EQ(forms, 1);
      EXPECT_TRUE(parts->example.starts_with("(module")) << parts->example;
    }
  }
  for (const auto& e : ANNOTATION_DOCS) {
    const auto parts = split_doc_row(e.markdown);
    ASSERT_TRUE(parts.has_value()) << e.key;
    EXPECT_GE(top_level_forms(parts->example), 1) << e.key;
  }
}

// Each case gives a key and whether the keyword table should hold it; other case, surrounding
// blanks, prefixes and a truncated name must all miss.
TEST(DocTables, LookupFindsExactKeysOnly) {
  struct Case {
    std::string_view key;
    bool keyword_hit;
  };
  const Case cases[] = {
      {"align", true},       {"v128.xor", true},          {"i32", true},
      {"i32.add", true},     {"i16", true},               {"i16x8", true},
      {"i31", true},         {"i64x2.sub", true},         {"i8", true},
      {"memory.atomic.wait32", true}, {"i16x8.load8x8_s", true}, {"memory.atomic.wait", false},
      {"ref.extern", false}, {"$counter", false},         {"I32.ADD", false},
      {"i32.add ", false},   {" i32.add", false},         {"", false},
      {"a", false},          {"zzz", false},              {"i32.ad", false},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(lookup_doc(KEYWORD_DOCS, c.key).has_value(), c.keyword_hit) << "'" << c.key << "'";
  }
  // i32 and i32.add must give different texts, so a prefix match on the shorter key would fail
  // here.
  EXPECT_NE(lookup_doc(KEYWORD_DOCS, "i32"), lookup_doc(KEYWORD_DOCS, "i32.add"));
  for (std::string_view miss : {"@custom", "custom ", "Custom", "dylink.0", "producer"}) {
    EXPECT_FALSE(lookup_doc(ANNOTATION_DOCS, miss).has_value()) << miss;
  }
  // An empty table must yield nothing.
  EXPECT_FALSE(lookup_doc(std::span<const DocEntry>{}, "i32").has_value());
}

// Every key must be found in its own table, and the returned view must point into that row's own
// markdown, not into an equal text elsewhere.
TEST(DocTables, LookupFindsEveryRowOfBothTables) {
  for (std::span<const DocEntry> table : {std::span<const DocEntry>(KEYWORD_DOCS),
                                          std::span<const DocEntry>(ANNOTATION_DOCS)}) {
    for (const auto& e : table) {
      const auto found = lookup_doc(table, e.key);
      ASSERT_TRUE(found.has_value()) << e.key;
      EXPECT_EQ(found->data(), e.markdown.data()) << e.key;
    }
  }
}

}  // namespace
}  // namespace quarnel
