/*
 * Parses small modules and checks how the value_type node of a function's parameter is read.
 * value_type_from_node reads the node alone, so a named type index comes out as
 * UNRESOLVED_TYPE_INDEX. resolve_value_type and resolve_ref_type look the name up in the symbol
 * table that build_symbol_table made from the module. Each case also checks both nullability
 * helpers and the parameter type that the table records.
 */
#include <gtest/gtest.h>

#include "parser/module_symbols.h"
#include "parser/value_type.h"
#include "support/parsed.h"
#include "utils/node.h"

namespace quarnel {
namespace {

using test_support::first_of_kind;
using test_support::ParsedTree;

struct ReadCase {
  std::string type_text;  // written as a parameter type
  ValType read;           // value_type_from_node, without names
  ValType resolved;       // resolve_value_type with the module's types
  bool non_nullable;
};

// Types "$a" (index 0) and "$t" (index 1) are defined before the function.
TEST(ValueTypeFromNode, Table) {
  // The reading of a named reference before its name is resolved; a name that is never defined
  // resolves to Unknown.
  const ValType unresolved = ValType::ref(UNRESOLVED_TYPE_INDEX);
  const ValType unresolved_null = ValType::ref_null(UNRESOLVED_TYPE_INDEX);
  // An abstract heap type without null, the form that "(ref func)" takes.
  auto non_null = [](ValType::Kind kind) { return ValType::abstract(kind, false); };
  // "(ref null func)" reads as the Funcref abbreviation. Unlike type_by_name_or_index, this
  // reading takes the hex index "(ref 0x1)" as 1.
  const ReadCase cases[] = {
      {"i32", ValType::I32, ValType::I32, false},
      {"i64", ValType::I64, ValType::I64, false},
      {"v128", ValType::V128, ValType::V128, false},
      {"funcref", ValType::Funcref, ValType::Funcref, false},
      {"anyref", ValType::Anyref, ValType::Anyref, false},
      {"exnref", ValType::Exnref, ValType::Exnref, false},
      {"nullexnref", ValType::NullExnref, ValType::NullExnref, false},
      {"(ref null func)", ValType::Funcref, ValType::Funcref, false},
      {"(ref func)", non_null(ValType::Funcref), non_null(ValType::Funcref), true},
      {"(ref none)", non_null(ValType::Nullref), non_null(ValType::Nullref), true},
      {"(ref null none)", ValType::Nullref, ValType::Nullref, false},
      {"(ref null nofunc)", ValType::NullFuncref, ValType::NullFuncref, false},
      {"(ref nofunc)", non_null(ValType::NullFuncref), non_null(ValType::NullFuncref), true},
      {"(ref exn)", non_null(ValType::Exnref), non_null(ValType::Exnref), true},
      {"(ref null noexn)", ValType::NullExnref, ValType::NullExnref, false},
      {"(ref i31)", non_null(ValType::I31ref), non_null(ValType::I31ref), true},
      {"(ref 5)", ValType::ref(5), ValType::ref(5), true},
      {"(ref null 1)", ValType::ref_null(1), ValType::ref_null(1), false},
      {"(ref 0x1)", ValType::ref(1), ValType::ref(1), true},
      {"(ref $undefined)", unresolved, ValType::Unknown, true},
      {"(ref null $t)", unresolved_null, ValType::ref_null(1), false},
      {"(ref $a)", unresolved, ValType::ref(0), true},
      {"structref", ValType::Structref, ValType::Structref, false},
  };
  for (const auto& c : cases) {
    ParsedTree doc("(module (type $a (struct)) (type $t (array i8)) (func (param " + c.type_text + ")))");
    // The table is built from the module node, so "$a" and "$t" resolve to indices 0 and 1.
    SymbolTable table = build_symbol_table(*first_of_kind(doc.root(), "module"), doc.text);
    auto func = first_of_kind(doc.root(), "module_field_func");
    ASSERT_TRUE(func) << c.type_text;
    auto value_type = first_of_kind(*func, "value_type");
    ASSERT_TRUE(value_type) << c.type_text;
    // Every type text must parse without errors, so that a case never tests the reading of an
    // error node.
    EXPECT_FALSE(ts_node_has_error(doc.root())) << c.type_text;
    EXPECT_EQ(value_type_from_node(*value_type, doc.text), c.read) << c.type_text;
    EXPECT_EQ(resolve_value_type(*value_type, doc.text, table), c.resolved) << c.type_text;
    EXPECT_EQ(resolve_ref_type(*value_type, doc.text, table), c.resolved) << c.type_text;
    EXPECT_EQ(is_non_nullable_ref(*value_type, doc.text), c.non_nullable) << c.type_text;
    EXPECT_EQ(ref_type_is_non_nullable(*value_type, doc.text), c.non_nullable) << c.type_text;
    ASSERT_EQ(table.functions.size(), 1u);
    ASSERT_EQ(table.functions[0].params.size(), 1u);
    // The table records the resolved type, not the raw reading.
    EXPECT_EQ(table.functions[0].params[0].value_type, c.resolved) << c.type_text;
  }
}

// The "func" keyword child of a function stands in as a node that holds no type text.
TEST(RefTypeFromNode, UnreadableDefaults) {
  ParsedTree doc("(module (func (param i32)))");
  auto func = first_of_kind(doc.root(), "module_field_func");
  // A node with nothing to read: Unknown as a value type, Funcref as a reference type.
  auto keyword = find_child_by_kind(*func, "func");
  ASSERT_TRUE(keyword);
  EXPECT_EQ(value_type_from_node(*keyword, doc.text), ValType::Unknown);
  EXPECT_EQ(ref_type_from_node(*keyword, doc.text), ValType::Funcref);
}

}  // namespace
}  // namespace quarnel
