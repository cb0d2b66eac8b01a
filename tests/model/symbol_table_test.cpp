/*
 * Checks the symbol table's lists and name lookups. Entries go in through push_global,
 * push_function and push_type. The lists keep every entry, and the name maps hold list positions,
 * so a lookup answers the entry a name last pointed at. Function, variable and label lookups also
 * accept a quoted name such as $"add" as the unquoted spelling, but otherwise match bytes exactly.
 * Other cases cover lookup by index text, lookup by a function's lines, and the printed signature
 * of a function.
 */
#include <gtest/gtest.h>

#include "parser/symbol_table.h"

namespace quarnel {
namespace {

// Builds a function entry named `name` that spans lines `first` to `last`; every other field keeps
// its default.
FunctionEntry function_on_lines(std::string name, std::uint32_t first, std::uint32_t last) {
  FunctionEntry f;
  f.name = std::move(name);
  f.start_line = first;
  f.end_line = last;
  return f;
}

// Two globals share a name. Both stay in the list, and the name lookup answers the one pushed
// last: index 1, mutable.
TEST(SymbolTable, LastEntryOfANameWinsAndBothStay) {
  SymbolTable table = new_symbol_table();
  GlobalEntry imported;
  imported.name = "$g";
  imported.index = 0;
  GlobalEntry defined;
  defined.name = "$g";
  defined.index = 1;
  defined.is_mutable = true;
  push_global(table, imported);
  push_global(table, defined);
  ASSERT_EQ(table.globals.size(), 2u);
  const GlobalEntry* found = global_by_name(table, "$g");
  ASSERT_NE(found, nullptr);
  EXPECT_EQ(found->index, 1u);
  EXPECT_TRUE(found->is_mutable);
}

TEST(SymbolTable, QuotedNamesAreLookedUpNormalised) {
  SymbolTable table = new_symbol_table();
  push_function(table, function_on_lines("$add", 0, 0));
  EXPECT_NE(function_by_name(table, "$\"add\""), nullptr);
  EXPECT_NE(function_by_name(table, "$\"\\61dd\""), nullptr);  // "\61" is "a"
  // Inside the quotes, case still counts, so "ADD" does not find "$add".
  EXPECT_EQ(function_by_name(table, "$\"ADD\""), nullptr);

  FunctionEntry f;
  f.params = {Variable{"$x", ValType::I64, 0, Range{1, 10, 1, 12}, false}};
  f.labels = {BlockLabel{"$a b", "block", Range{3, 9, 3, 14}, 3}};
  // Parameter and label lookups take the quoted spelling of "$x" and "$a b", the second holding a
  // blank that only a quoted name can carry.
  EXPECT_EQ(variable_name_range("$\"x\"", f), (Range{1, 10, 1, 12}));
  EXPECT_EQ(label_name_range("$\"a b\"", f.labels), (Range{3, 9, 3, 14}));

  // Field names are kept as written: either spelling finds either.
  CompositeType::Struct fields{{FieldType{"$\"p\"", ValType::I32, false}, FieldType{"$q", ValType::I64, false}}};
  // "$p" finds the field written "$\"p\"", and "$\"q\"" finds the field written "$q".
  EXPECT_EQ(field_by_name(fields, "$p"), 0u);
  EXPECT_EQ(field_by_name(fields, "$\"q\""), 1u);
  EXPECT_EQ(field_by_name(fields, "$r"), std::nullopt);
}

TEST(SymbolTable, LookupsAreExact) {
  SymbolTable table = new_symbol_table();
  push_function(table, function_on_lines("$add", 0, 0));
  push_function(table, FunctionEntry{});  // unnamed: no map entry
  EXPECT_NE(function_by_name(table, "$add"), nullptr);
  EXPECT_EQ(function_by_name(table, "add"), nullptr);
  EXPECT_EQ(function_by_name(table, "$ADD"), nullptr);
  EXPECT_EQ(function_by_name(table, " $add"), nullptr);
  // Only the named function reached the name map; the unnamed one sits in the list alone.
  EXPECT_EQ(table.function_names.size(), 1u);
  // A position that the map holds but the list lacks answers none.
  table.memory_names["$m"] = 4;
  // Position 4 lies past the empty memory list, so the lookup answers nullptr instead of reading
  // past it.
  EXPECT_EQ(memory_by_name(table, "$m"), nullptr);
}

// A name is looked up by name, and a decimal index text, with or without a leading "+", picks
// types[1]. "2" lies past the two types, and the hex text "0x1" is not read as an index here.
TEST(SymbolTable, TypeByNameOrIndex) {
  SymbolTable table = new_symbol_table();
  TypeEntry first;
  first.name = "$a";
  push_type(table, first);
  TypeEntry second;
  second.index = 1;
  push_type(table, second);
  EXPECT_EQ(type_by_name_or_index(table, "$a"), &table.types[0]);
  EXPECT_EQ(type_by_name_or_index(table, "1"), &table.types[1]);
  EXPECT_EQ(type_by_name_or_index(table, "+1"), &table.types[1]);
  EXPECT_EQ(type_by_name_or_index(table, "2"), nullptr);
  EXPECT_EQ(type_by_name_or_index(table, "0x1"), nullptr);
  EXPECT_EQ(type_by_name_or_index(table, "$b"), nullptr);
}

// Each function covers start_line to end_line inclusive. Lines before the first function (0), in a
// gap (5) or after the last (13) answer nullptr, and so does an empty table.
TEST(SymbolTable, FunctionAtLine) {
  SymbolTable table = new_symbol_table();
  EXPECT_EQ(function_at_line(table, 0), nullptr);
  push_function(table, function_on_lines("$a", 2, 4));
  push_function(table, function_on_lines("$b", 6, 6));
  push_function(table, function_on_lines("$c", 7, 12));
  const std::pair<std::uint32_t, const char*> cases[] = {
      {0, nullptr}, {2, "$a"}, {4, "$a"}, {5, nullptr}, {6, "$b"}, {7, "$c"}, {12, "$c"}, {13, nullptr}};
  for (auto [line, name] : cases) {
    const FunctionEntry* f = function_at_line(table, line);
    if (!name) {
      EXPECT_EQ(f, nullptr) << line;
    } else {
      ASSERT_NE(f, nullptr) << line;
      EXPECT_EQ(*f->name, name);
    }
  }
}

TEST(SymbolTable, LabelsAndVariables) {
  FunctionEntry f;
  f.params = {Variable{std::nullopt, ValType::I32, 0, std::nullopt, false},
              Variable{"$x", ValType::I64, 1, Range{1, 10, 1, 12}, false}};
  f.locals = {Variable{"$x", ValType::F32, 0, Range{2, 8, 2, 10}, true},
              Variable{"$y", ValType::F64, 1, Range{2, 15, 2, 17}, true}};
  f.labels = {BlockLabel{"$l", "block", Range{3, 9, 3, 11}, 3}, BlockLabel{"$l", "loop", Range{4, 9, 4, 11}, 4}};
  // "$x" is both a parameter and a local, and the parameter's range comes back.
  EXPECT_EQ(variable_name_range("$x", f), (Range{1, 10, 1, 12}));  // the parameter wins
  EXPECT_EQ(variable_name_range("$y", f), (Range{2, 15, 2, 17}));
  EXPECT_EQ(variable_name_range("$z", f), std::nullopt);
  EXPECT_EQ(variable_by_name("", f.params), nullptr);  // unnamed never matches
  // Both labels are named "$l", and the first, the "block", is the one found; for globals, by
  // contrast, the last entry wins.
  EXPECT_EQ(label_by_name("$l", f.labels)->keyword, "block");
  EXPECT_EQ(label_name_range("$l", f.labels), (Range{3, 9, 3, 11}));
  EXPECT_EQ(label_name_range("$m", f.labels), std::nullopt);
}

TEST(SymbolTable, FunctionSignatureText) {
  FunctionEntry add;
  add.name = "$add";
  add.params = {Variable{"$a", ValType::I32, 0, Range{}, false}, Variable{"$b", ValType::I32, 1, Range{}, false}};
  add.results = {ValType::I32};
  // Each parameter prints as its own "(param ...)" clause, and all results share one "(result
  // ...)" clause.
  EXPECT_EQ(function_signature_text(add), "(func $add (param $a i32) (param $b i32) (result i32))");

  FunctionEntry anon;
  anon.params = {Variable{std::nullopt, ValType::F64, 0, std::nullopt, false}};
  // An unnamed parameter prints its type alone, and a function with no name, parameters or results
  // prints as "(func)".
  EXPECT_EQ(function_signature_text(anon), "(func (param f64))");
  EXPECT_EQ(function_signature_text(FunctionEntry{}), "(func)");

  FunctionEntry odd;
  odd.params = {Variable{std::nullopt, ValType::Unknown, 0, std::nullopt, false}};
  odd.results = {ValType::ref_null(2), ValType::I64};
  // An Unknown type prints as "unknown", and a nullable reference to type 2 prints as "(ref null
  // 2)".
  EXPECT_EQ(function_signature_text(odd), "(func (param unknown) (result (ref null 2) i64))");
}

}  // namespace
}  // namespace quarnel
