// Token kinds and extents: what the lexer makes of a text, read from the
// leaves of the tree (anonymous leaves show their text, named ones
// "kind=text").

#include <gtest/gtest.h>

#include <string>

#include "grammar/support.h"
#include "tree_sitter_bindings/parser.h"
#include "utils/position.h"

namespace quarnel::grammar_test {
namespace {

// Joins the leaves with " | ". A leaf whose kind equals its text (an anonymous token such as "(")
// is shown as the text alone; any other leaf is shown as "kind=text". For example, the leaves
// ("(","("), ("module","module") and ("identifier","$m") give "( | module | identifier=$m".
std::string token_line(const std::string& text) {
  Tree tree = parse_tree(text);
  TSNode root = ts_tree_root_node(tree.get());
  std::string out;
  for (const auto& [kind, token] : leaves(root, text)) {
    if (!out.empty()) out += " | ";
    out += kind == token ? token : kind + "=" + token;
  }
  // The marker goes last, so an expectation that lacks it also asserts that the parse is clean.
  if (has_error(root)) out += " | <error>";
  return out;
}

struct Case {
  const char* input;
  const char* tokens;
};

// "(module$m)" splits into module and $m with no space between them. A lane instruction such as
// i16x8.extract_lane_s comes apart into separate instr_name pieces, and that split is part of what
// is expected.
TEST(Tokens, LongestMatchWithoutWordBoundaries) {
  const Case cases[] = {
      {"(module$m)", "( | module | identifier=$m | )"},
      {"(module $a(func))", "( | module | identifier=$a | ( | func | ) | )"},
      {"(func $\"\")", "( | func | identifier=$\"\" | )"},
      {"(func $\"a\\\" b\n\")", "( | func | identifier=$\"a\\\" b\n\" | )"},
      {"(func (param v128) i32.load8_u)",
       "( | func | ( | param | num_type_v128=v128 | ) | op_index_opt_offset_opt_align_opt=i32.load8_u | )"},
      {"(func i16x8.extract_lane_s 1)",
       "( | func | instr_name=i16x8 | instr_name=. | instr_name=extract_lane | instr_name=_ | "
       "instr_name=s | dec_nat=1 | )"},
      {"(func i8x16.extract_lane_ u 0)",
       "( | func | instr_name=i8x16 | instr_name=. | instr_name=extract_lane | instr_name=_ | "
       "instr_name=u | dec_nat=0 | )"},
      {"(func f32x4.replace_lane 3)",
       "( | func | instr_name=f32x4 | instr_name=. | instr_name=replace_lane | dec_nat=3 | )"},
      {"(func v128.const i64x2 0 1)",
       "( | func | instr_name=v128.const | lane_type=i64x2 | dec_nat=0 | dec_nat=1 | )"},
      {"(func i32x4.relaxed_dot_i8x16_i7x16_add_s)",
       "( | func | instr_plain=i32x4.relaxed_dot_i8x16_i7x16_add_s | )"},
      {"(func return_call_indirect)", "( | func | return_call_indirect | )"},
  };
  for (const Case& c : cases) EXPECT_EQ(token_line(c.input), c.tokens) << c.input;
}

TEST(Tokens, NumbersTakeTheKindTheirPositionExpects) {
  const Case cases[] = {
      {"(func f32.const 1)", "( | func | pat00=f32.const | dec_float=1 | )"},
      {"(func f64.const 1.)", "( | func | pat00=f64.const | dec_float=1. | )"},
      {"(func f64.const 1_0.0_1e+1_0)", "( | func | pat00=f64.const | dec_float=1_0.0_1e+1_0 | )"},
      {"(func f64.const 0x10)", "( | func | pat00=f64.const | hex_float=0x10 | )"},
      {"(func f64.const -0x1.fp-2)", "( | func | pat00=f64.const | sign=- | hex_float=0x1.fp-2 | )"},
      {"(func f32.const nan:0x7f_ff)", "( | func | pat00=f32.const | nan=nan:0x7f_ff | )"},
      {"(func f32.const -nan:canonical)", "( | func | pat00=f32.const | sign=- | nan=nan:canonical | )"},
      {"(func f32.const +inf)", "( | func | pat00=f32.const | sign=+ | inf | )"},
      {"(func i32.const -1)", "( | func | pat01=i32.const | sign=- | dec_nat=1 | )"},
      {"(func i32.const - 5)", "( | func | pat01=i32.const | sign=- | dec_nat=5 | )"},
      {"(func i64.const 0xFF_ff)", "( | func | pat01=i64.const | hex_nat=0xFF_ff | )"},
      {"(func v128.const f32x4 1 2 3 4)",
       "( | func | instr_name=v128.const | lane_type=f32x4 | dec_float=1 | dec_float=2 | "
       "dec_float=3 | dec_float=4 | )"},
      {"(func i32.load offset=8 align=0x4)",
       "( | func | op_index_opt_offset_opt_align_opt=i32.load | offset | = | align_offset_value=8 | "
       "align | = | align_offset_value=0x4 | )"},
  };
  for (const Case& c : cases) EXPECT_EQ(token_line(c.input), c.tokens) << c.input;
}

TEST(Tokens, StringsAndComments) {
  const Case cases[] = {
      {"(data \"a\\n\\t\\u{41}b\")", "( | data | \" | escape_sequence=\\n\\t\\u{41} | \" | )"},
      {"(data \"\\q\")", "( | data | \" | escape_sequence=\\q | \" | )"},
      // A backslash before a line break keeps the break as content.
      {"(data \"a\\\nb\")", "( | data | \" | \" | )"},
      {"(data \"a\\\r\nb\")", "( | data | \" | \" | )"},
      {"(data \"a\\\rb\")", "( | data | \" | \" | )"},
      // A raw line break may stand right before the closing quote.
      {"(data \"a\n  \")", "( | data | \" | \" | )"},
      {"(data \"a\n ;; c\n\")", "( | data | \" | comment_line=;; c | \" | )"},
      {"(data \";; x\")", "( | data | \" | \" | )"},
      {"(data \" (; c ;)\")", "( | data | \" | comment_block=(; c ;) | \" | )"},
      {"(data \"x (; c ;)\")", "( | data | \" | \" | )"},
      // A line comment ends at any line end: "\n", "\r\n" or a lone "\r".
      {"(module) ;; x\r\n", "( | module | ) | comment_line=;; x"},
      {"(module ;; x\r(func))", "( | module | comment_line=;; x | ( | func | ) | )"},
      {"(module (@a ;; )\r) (func))", "( | module | annotation=(@a ;; )\r) | ( | func | ) | )"},
      {"(module) ;; x", "( | module | ) | comment_line=;; x"},
      {"(module (; a (; b ;) c ;))", "( | module | comment_block=(; a (; b ;) c ;) | )"},
      {"(module (@name \"m\" (x \")\")) (func))",
       "( | module | annotation=(@name \"m\" (x \")\")) | ( | func | ) | )"},
      // Every white-space character of the lexer separates tokens.
      {"\xEF\xBB\xBF(module\xC2\xA0\v\f(func\xE2\x80\x8B)\xE2\x81\xA0)", "( | module | ( | func | ) | )"},
  };
  for (const Case& c : cases) EXPECT_EQ(token_line(c.input), c.tokens) << c.input;
}

// The grammar reads a lone "\r" as it reads "\n": a tree of the text with
// every lone "\r" given as "\n" (parse_text) is the tree of the text itself,
// but with rows that count every line end.
TEST(Tokens, LoneCarriageReturnReadsAsALineFeed) {
  // The lone "\r" appears inside a line comment, after a backslash in a string, raw inside a
  // string, inside an annotation and a block comment, doubled, beside "\r\n", and at the very end.
  const std::string texts[] = {
      "(module ;; c\r(func))\r",
      "(module\r  (data \"a\\\rb\" \"c\r\")\r\r  (func $f))",
      "(module (@a ;; )\r) (; x\r;)\r\n(func)\r)",
      "(data \"a\rb\")",
  };
  for (const std::string& text : texts) {
    // Only a "\r" not followed by "\n" becomes "\n", so "a\rb\r\n" becomes "a\nb\r\n". The length
    // never changes, which keeps byte ranges comparable between the two texts.
    std::string lines = text;
    for (std::size_t i = 0; i < lines.size(); ++i)
      if (lines[i] == '\r' && (i + 1 == lines.size() || lines[i + 1] != '\n')) lines[i] = '\n';
    // `raw` comes from the shared helper, while `read` goes through create_parser and parse_text
    // with no old tree.
    Tree raw = parse_tree(text);
    TSParser* parser = create_parser();
    Tree read = Tree(parse_text(parser, nullptr, text));
    // Only the parser is deleted here; `read` keeps its tree.
    ts_parser_delete(parser);
    // With ranges, the two texts must give identical kinds and byte ranges, which shows that a
    // lone "\r" lexes exactly as "\n" does.
    EXPECT_EQ(to_sexp(ts_tree_root_node(raw.get()), true), to_sexp(ts_tree_root_node(parse_tree(lines).get()), true))
        << text;
    // The tree from parse_text must print the same as the one from the shared helper.
    EXPECT_EQ(to_sexp(ts_tree_root_node(read.get()), true), to_sexp(ts_tree_root_node(raw.get()), true)) << text;
    TSNode root = ts_tree_root_node(read.get());
    // The sexp holds only byte ranges, so the row and column of the end point are checked
    // separately here against point_at_offset on the original text, where a lone "\r" must count
    // as a line end.
    EXPECT_EQ(ts_node_end_point(root).row, point_at_offset(text, ts_node_end_byte(root)).line) << text;
    EXPECT_EQ(ts_node_end_point(root).column, point_at_offset(text, ts_node_end_byte(root)).column) << text;
  }
}

}  // namespace
}  // namespace quarnel::grammar_test
