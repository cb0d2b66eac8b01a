// The generated language record against the node-kind catalogue: every kind
// that may occur in a tree, with its named and visible flags, and nothing else.

#include <gtest/gtest.h>

#include <map>
#include <set>
#include <string>
#include <tuple>
#include <vector>

#include <tree_sitter/api.h>
#include <tree_sitter/parser.h>

#include "tree_sitter_bindings/parser.h"

namespace quarnel::grammar_test {
namespace {

// Every visible nonterminal kind a tree may hold; the test fails both on a kind the grammar lacks
// and on one missing from this list.
const std::set<std::string> NAMED_RULE_KINDS = {
    // root and module
    "ROOT", "module", "module_field", "module_field_type", "module_field_rec", "module_field_import",
    "module_field_func", "module_field_table", "module_field_memory", "module_field_global",
    "module_field_export", "module_field_start", "module_field_elem", "module_field_data",
    "module_field_tag",
    // imports and exports
    "import", "import_desc", "import_desc_func_type", "import_desc_type_use", "import_desc_global_type",
    "import_desc_memory_type", "import_desc_table_type", "import_desc_tag_type", "export", "export_desc",
    "export_desc_func", "export_desc_global", "export_desc_memory", "export_desc_table", "export_desc_tag",
    "name",
    // tables, memories, globals and segments
    "table_fields_type", "table_fields_elem", "table_type", "table64_type", "table_use",
    "memory_fields_type", "memory_fields_data", "memory_type", "memory64_type", "memory_use", "limits",
    "global_type", "global_type_imm", "global_type_mut", "elem_list", "elem_kind", "elem_expr",
    "elem_expr_expr", "elem_expr_item", "offset", "offset_const_expr", "offset_expr",
    // types
    "type_field", "sub_type", "def_type", "struct_type", "array_type", "field_type", "storage_type",
    "mut_storage_type", "packed_type", "func_type", "func_type_params", "func_type_params_many",
    "func_type_params_one", "func_type_results", "func_locals", "func_locals_many", "func_locals_one",
    "type_use", "value_type", "value_type_num_type", "value_type_ref_type", "num_type_i64", "ref_type",
    "ref_type_funcref", "ref_type_externref", "ref_type_ref", "ref_kind",
    // instructions
    "instr_list", "instr", "instr_plain", "instr_block", "instr_call", "instr_list_call", "block_block",
    "block_loop", "block_if", "block_try_table", "block_try", "catch_clause", "expr", "expr1",
    "expr1_plain", "expr1_call", "expr1_block", "expr1_loop", "expr1_if", "if_block", "expr1_try_table",
    "expr1_try", "try_do_clause", "try_catch_clause", "try_catch_all_clause", "try_delegate_clause",
    "op_const", "op_select", "op_simd_const", "op_simd_lane", "op_table_copy", "op_table_init",
    "op_func_bind", "op_let",
    // literals and comments
    "index", "nat", "int", "float", "offset_value", "align_value", "string",
    // test scripts
    "script_module", "script_register", "script_action", "script_assertion", "script_value",
};

// Named lexer tokens; several distinct symbols may share one of these names.
const std::set<std::string> NAMED_TOKEN_KINDS = {
    "identifier", "dec_nat", "hex_nat", "dec_float", "hex_float", "nan", "sign", "align_offset_value",
    "escape_sequence", "share", "num_type_i32", "num_type_f32", "num_type_f64", "num_type_v128",
    "op_nullary", "op_index", "op_index_opt", "op_index_opt_offset_opt_align_opt",
    "op_simd_offset_opt_align_opt", "op_simd_lane_memarg", "pat00", "pat01", "instr_name",
    "comment_line", "comment_block", "comment_block_annot", "annotation", "quote_string",
};

// Anonymous kinds are literal tokens, matched by their text; "\"" is the quote that opens a
// string.
const std::set<std::string> ANONYMOUS_KINDS = {
    "align", "=", "block", "end", "if", "else", "loop", "(", "item", ")", "func", "export", "global",
    "memory", "table", "tag", "call_indirect", "return_call_indirect", "try_table", "try", "do", "catch",
    "catch_all", "delegate", "inf", "local", "param", "result", "mut", "then", "import", "br_table",
    "memory.init", "memory.copy", "memory.fill", "data.drop", "elem.drop", "ref.null", "ref.func",
    "ref.extern", "table.get", "table.set", "table.size", "table.grow", "table.fill", "atomic.fence",
    "struct.new", "struct.new_default", "struct.get", "struct.get_s", "struct.get_u", "struct.set",
    "array.new", "array.new_default", "array.new_fixed", "array.new_data", "array.new_elem", "array.get",
    "array.get_s", "array.get_u", "array.set", "array.len", "array.fill", "array.copy", "array.init_data",
    "array.init_elem", "ref.test", "ref.cast", "ref.cast_null", "ref.eq", "ref.i31", "i31.get_s",
    "i31.get_u", "any.convert_extern", "extern.convert_any", "br_on_cast", "br_on_cast_fail", "call_ref",
    "return_call_ref", "throw", "throw_ref", "rethrow", "func.bind", "type", "let", "select",
    "table.copy", "table.init", "data", "i64", "module", "elem", "declare", "rec", "start", "offset",
    "extern", "struct", "array", "i31", "any", "eq", "null", "none", "noextern", "nofunc", "exn", "noexn",
    "anyref", "funcref", "externref", "i31ref", "structref", "arrayref", "eqref", "nullref",
    "nullfuncref", "nullexternref", "exnref", "nullexnref", "ref", "sub", "final", "field", "i8", "i16",
    "catch_ref", "catch_all_ref", "\"",
    // test scripts
    "definition", "binary", "quote", "instance", "register", "invoke", "get", "assert_return",
    "assert_trap", "assert_exhaustion", "assert_exception", "assert_invalid", "assert_malformed",
    "assert_unlinkable", "assert_uninstantiable", "assert_invalid_custom", "assert_malformed_custom",
    "ref.host", "ref.struct", "ref.array", "ref.any", "ref.exn", "either",
};

// The instruction families and the heap-type operand are hidden rules that
// the grammar inlines: no symbol of their own, no node.
const std::set<std::string> HIDDEN_NAMED_RULES = {};

// One row of the symbol table: id, name, and the visible and named metadata flags.
struct SymbolInfo {
  TSSymbol id;
  std::string name;
  bool visible;
  bool named;
};

// Walks every symbol and then every alias, because the name and metadata arrays are indexed past
// symbol_count for aliases.
std::vector<SymbolInfo> symbols(const TSLanguage* language) {
  std::vector<SymbolInfo> out;
  uint32_t total = language->symbol_count + language->alias_count;
  // Id 0 is tree-sitter's end-of-input symbol, so the walk starts at 1.
  for (TSSymbol id = 1; id < total; ++id) {
    const TSSymbolMetadata& meta = language->symbol_metadata[id];
    out.push_back({id, language->symbol_names[id], meta.visible, meta.named});
  }
  return out;
}

TEST(Catalogue, RecordVersionAndInventory) {
  const TSLanguage* language = tree_sitter_wat();
  // Two calls must return the same pointer, so there is one language record.
  EXPECT_EQ(language, tree_sitter_wat());
  // 14 lies inside the range that require_grammar_abi_version accepts.
  EXPECT_EQ(ts_language_abi_version(language), 14u);
  // The module text's tokens and the test scripts' 23 keywords and the
  // quoted text of a module.
  EXPECT_EQ(language->token_count, 172u + 24u);
  // These counts are fixed: any grammar change that adds a token, alias or field must update them.
  EXPECT_EQ(language->external_token_count, 3u);
  EXPECT_EQ(language->alias_count, 1u);
  EXPECT_EQ(language->field_count, 1u);
  EXPECT_EQ(language->max_alias_sequence_length, 18u);
  // No word token: keywords are matched by longest match alone.
  EXPECT_EQ(language->keyword_capture_token, 0u);
  // No keyword lexer either, so keyword extraction is off as well.
  EXPECT_EQ(language->keyword_lex_fn, nullptr);

  // 192 tokens of the generated lexer besides the end of input.
  uint32_t lexer_tokens = language->token_count - 1 - language->external_token_count;
  // 196 tokens, minus the end-of-input symbol and the 3 external ones, gives 192.
  EXPECT_EQ(lexer_tokens, 192u);

  // Nonterminals: the visible rules (the hidden named ones are inlined),
  // plus the repetition helpers the generator derives.
  unsigned visible_rules = 0, hidden_rules = 0, helpers = 0;
  // Nonterminals occupy the ids from token_count up to symbol_count; aliases lie beyond and are
  // not counted here.
  for (TSSymbol id = language->token_count; id < language->symbol_count; ++id) {
    const TSSymbolMetadata& meta = language->symbol_metadata[id];
    if (meta.visible) visible_rules++;
    else if (meta.named) hidden_rules++;
    else helpers++;
  }
  // 121 module-text rules plus the 5 script rules gives 126; a hidden named rule would land in
  // hidden_rules.
  EXPECT_EQ(visible_rules, 121u + 5u);  // the five script rules
  EXPECT_EQ(hidden_rules, 0u);
  EXPECT_GT(helpers, 0u);
  // Prints the table sizes so a run's log shows them; nothing is asserted on states or production
  // ids.
  std::printf("symbols %u (%u tokens, %u repetition helpers), aliases %u, states %u (%u dense), "
              "production ids %u\n",
              language->symbol_count, language->token_count, helpers, language->alias_count,
              language->state_count, language->large_state_count, language->production_id_count);
}

TEST(Catalogue, EveryVisibleKindIsCataloguedAndEveryCataloguedKindExists) {
  const TSLanguage* language = tree_sitter_wat();
  std::set<std::string> named_seen, anonymous_seen;
  std::map<std::string, unsigned> named_token_symbols;
  for (const SymbolInfo& s : symbols(language)) {
    if (!s.visible) continue;
    // Ids below token_count are tokens, ids at or above symbol_count are aliases, and the rest are
    // rules.
    bool is_token = s.id < language->token_count;
    bool is_alias = s.id >= language->symbol_count;
    if (s.named) {
      named_seen.insert(s.name);
      if (is_token) named_token_symbols[s.name]++;
      if (is_token) {
        EXPECT_TRUE(NAMED_TOKEN_KINDS.count(s.name)) << "unexpected named token " << s.name;
      } else if (is_alias) {
        // The only alias is lane_type, which is not in any catalogue list.
        EXPECT_EQ(s.name, "lane_type");
      } else {
        EXPECT_TRUE(NAMED_RULE_KINDS.count(s.name)) << "unexpected named rule " << s.name;
      }
    } else {
      anonymous_seen.insert(s.name);
      // An anonymous kind must come from a literal token, never from a rule.
      EXPECT_TRUE(is_token) << "anonymous nonterminal " << s.name;
      EXPECT_TRUE(ANONYMOUS_KINDS.count(s.name)) << "unexpected anonymous kind " << s.name;
    }
  }
  // The reverse direction: each catalogued kind must be produced by at least one symbol.
  for (const std::string& kind : NAMED_RULE_KINDS) EXPECT_TRUE(named_seen.count(kind)) << kind;
  for (const std::string& kind : NAMED_TOKEN_KINDS) EXPECT_TRUE(named_token_symbols.count(kind)) << kind;
  for (const std::string& kind : ANONYMOUS_KINDS) EXPECT_TRUE(anonymous_seen.count(kind)) << kind;
  // The extra 1 is the lane_type alias.
  EXPECT_EQ(named_seen.size(), NAMED_RULE_KINDS.size() + NAMED_TOKEN_KINDS.size() + 1);
  // 23 of the anonymous kinds are the script keywords at the end of ANONYMOUS_KINDS.
  EXPECT_EQ(anonymous_seen.size(), 129u + 23u);

  // Thirteen distinct lexer tokens share the kind instr_name, and two
  // op_nullary (the words without immediates, and the atomic accesses that
  // take a memory argument); every other token kind is one symbol.
  const std::map<std::string, unsigned> shared = {{"instr_name", 13u}, {"op_nullary", 2u}};
  for (const auto& [kind, count] : named_token_symbols) {
    auto it = shared.find(kind);
    // A kind not in shared must have exactly one symbol, and instr_name must have 13.
    EXPECT_EQ(count, it == shared.end() ? 1u : it->second) << kind;
  }
  // Each reports one public kind.
  for (const auto& [kind, count] : shared) {
    // With named set to true, this lookup returns the public symbol for the name.
    TSSymbol symbol = ts_language_symbol_for_name(language, kind.data(), kind.size(), true);
    for (const SymbolInfo& s : symbols(language)) {
      // Each duplicate symbol must map to that one public symbol, so nodes of any of them report
      // the same kind id.
      if (s.name == kind) EXPECT_EQ(language->public_symbol_map[s.id], symbol) << kind;
    }
  }
}

TEST(Catalogue, HiddenSymbolsAreOnlyTheKnownOnes) {
  const TSLanguage* language = tree_sitter_wat();
  std::set<std::string> hidden_rules;
  unsigned hidden_named_tokens = 0, auxiliary_tokens = 0;
  for (const SymbolInfo& s : symbols(language)) {
    if (s.visible) continue;
    bool is_token = s.id < language->token_count;
    if (s.named) {
      if (is_token) {
        // The only hidden named token allowed is _instruction_relaxed_simd.
        EXPECT_EQ(s.name, "_instruction_relaxed_simd");
        hidden_named_tokens++;
      } else {
        hidden_rules.insert(s.name);
      }
    } else if (is_token) {
      auxiliary_tokens++;  // the contents of a string
    }
  }
  // An empty set is expected: any hidden named rule that the grammar keeps as a symbol fails here.
  EXPECT_EQ(hidden_rules, HIDDEN_NAMED_RULES);
  EXPECT_EQ(hidden_named_tokens, 1u);
  EXPECT_EQ(auxiliary_tokens, 1u);
}

TEST(Catalogue, OneFieldOneAliasThreeExternals) {
  const TSLanguage* language = tree_sitter_wat();
  ASSERT_EQ(ts_language_field_count(language), 1u);
  // Field ids start at 1 because 0 means no field.
  EXPECT_STREQ(ts_language_field_name_for_id(language, 1), "identifier");

  // Alias ids follow the symbols directly, so the first alias has id symbol_count.
  TSSymbol alias = static_cast<TSSymbol>(language->symbol_count);
  EXPECT_STREQ(ts_language_symbol_name(language, alias), "lane_type");
  EXPECT_EQ(ts_language_symbol_type(language, alias), TSSymbolTypeRegular);

  const std::vector<std::string> expected = {"comment_block", "comment_block_annot", "annotation"};
  for (uint32_t i = 0; i < language->external_token_count; ++i) {
    // symbol_map turns the scanner's token index into a grammar symbol, and the order must match
    // expected.
    TSSymbol id = language->external_scanner.symbol_map[i];
    EXPECT_EQ(language->symbol_names[id], expected[i]);
    EXPECT_TRUE(language->symbol_metadata[id].visible);
    EXPECT_TRUE(language->symbol_metadata[id].named);
  }
}

TEST(Catalogue, ExternalTokensAreValidWhereTheScannerExpectsThem) {
  const TSLanguage* language = tree_sitter_wat();
  const uint32_t externals = language->external_token_count;
  for (uint32_t state = 0; state < language->state_count; ++state) {
    TSLexMode mode = language->lex_modes[state];
    // The validity table has one row of external_token_count flags per external lex state, so the
    // row starts at state times count.
    const bool* valid = language->external_scanner.states + mode.external_lex_state * externals;
    // Every extra is a token: no state ends an extra rule, where the parser
    // would lex nothing and could reuse no node of the previous tree.
    EXPECT_NE(mode.lex_state, static_cast<uint16_t>(-1)) << "state " << state;
    // Block comments and annotations are extras everywhere; the annot
    // variant belongs to error recovery (state 0) alone.
    EXPECT_TRUE(valid[0]) << "state " << state;
    EXPECT_TRUE(valid[2]) << "state " << state;
    // The annot variant is valid exactly in state 0.
    EXPECT_EQ(valid[1], state == 0) << "state " << state;
  }
}

}  // namespace
}  // namespace quarnel::grammar_test
