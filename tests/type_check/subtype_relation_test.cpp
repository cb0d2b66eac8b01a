// The subtype relation the checker matches reference types with: declared
// parents, equivalence of definitions with their recursion groups, and
// termination on cyclic declarations.

#include <gtest/gtest.h>

#include <string>

#include "diagnostics_core/subtype.h"

namespace quarnel::type_check_test {
namespace {

using K = ValType::Kind;

// Appends a type definition; `group` is the running recursion-group number.
void add_type(SymbolTable& table, CompositeType composite, std::uint64_t group, std::uint64_t group_size,
              std::optional<std::string> parent = std::nullopt, bool is_final = true,
              std::optional<std::string> name = std::nullopt) {
  TypeEntry entry;
  entry.composite = std::move(composite);
  entry.index = table.types.size();
  entry.rec_group = group;
  entry.rec_group_size = group_size;
  entry.parent = std::move(parent);
  entry.is_final = is_final;
  entry.name = std::move(name);
  push_type(table, std::move(entry));
}

CompositeType struct_of(std::vector<ValType> fields) {
  CompositeType::Struct s;
  for (ValType t : fields) s.fields.push_back({std::nullopt, t, false});
  return {s};
}

TEST(SubtypeRelation, DeclaredParentsUpToSixtyFourSteps) {
  SymbolTable table;
  add_type(table, struct_of({}), 0, 1, std::nullopt, false, "$t0");
  for (int i = 1; i <= 65; ++i)
    add_type(table, struct_of({}), i, 1, "$t" + std::to_string(i - 1), false, "$t" + std::to_string(i));
  EXPECT_TRUE(type_index_subtype(1, 0, table));
  EXPECT_TRUE(type_index_subtype(64, 0, table));   // the 64th ancestor
  EXPECT_FALSE(type_index_subtype(65, 0, table));  // the 65th
  EXPECT_FALSE(type_index_subtype(0, 1, table));
  EXPECT_TRUE(is_subtype(ValType::ref(3), ValType::ref_null(1), table));
  EXPECT_FALSE(is_subtype(ValType::ref_null(3), ValType::ref(3), table));
  EXPECT_TRUE(is_subtype(ValType::ref(3), K::Eqref, table));
  EXPECT_FALSE(is_subtype(ValType::ref_null(3), ValType::abstract(K::Eqref, false), table));
  EXPECT_TRUE(is_subtype(K::Unknown, ValType::ref(0), table));
}

TEST(SubtypeRelation, CyclicParentsEnd) {
  SymbolTable table;
  add_type(table, struct_of({}), 0, 1, "$b", false, "$a");
  add_type(table, struct_of({}), 1, 1, "$a", false, "$b");
  add_type(table, struct_of({K::I32}), 2, 1, std::nullopt, false, "$c");
  EXPECT_FALSE(type_index_subtype(0, 2, table));
  EXPECT_TRUE(type_index_subtype(0, 1, table));
}

TEST(SubtypeRelation, EquivalenceFollowsRecursionGroups) {
  SymbolTable table;
  // Two identical groups of two mutually referring structs, and one that
  // refers the other way round.
  for (std::uint64_t g = 0; g < 2; ++g) {
    std::uint32_t base = static_cast<std::uint32_t>(table.types.size());
    add_type(table, struct_of({ValType::ref(base + 1)}), g, 2);
    add_type(table, struct_of({ValType::ref_null(base)}), g, 2);
  }
  add_type(table, struct_of({ValType::ref_null(5)}), 2, 2);
  add_type(table, struct_of({ValType::ref(4)}), 2, 2);
  EXPECT_TRUE(types_equivalent(0, 2, table));
  EXPECT_TRUE(types_equivalent(1, 3, table));
  EXPECT_FALSE(types_equivalent(0, 3, table));  // other positions in their groups
  EXPECT_FALSE(types_equivalent(0, 4, table));
  EXPECT_TRUE(is_subtype(ValType::ref(0), ValType::ref_null(2), table));
  EXPECT_EQ(rec_group_start(3, table.types), 2u);
  EXPECT_EQ(rec_group_start(9, table.types), 9u);

  // Definitions in separate groups that refer to each other still compare.
  SymbolTable loop;
  add_type(loop, struct_of({ValType::ref(1)}), 0, 1);
  add_type(loop, struct_of({ValType::ref(0)}), 1, 1);
  add_type(loop, struct_of({ValType::ref(3)}), 2, 1);
  add_type(loop, struct_of({ValType::ref(2)}), 3, 1);
  EXPECT_TRUE(types_equivalent(0, 2, loop));
}

// The heap-type lattice with nullability, over a struct type (0), an array
// type (1), a function type (2) and a struct type declared under 0 (3).
TEST(SubtypeRelation, LatticeWithNullability) {
  SymbolTable table;
  add_type(table, struct_of({}), 0, 1, std::nullopt, false, "$s");
  CompositeType::Array array{K::I32, false};
  add_type(table, {array}, 1, 1);
  add_type(table, {CompositeType::Func{}}, 2, 1);
  add_type(table, struct_of({K::I32}), 3, 1, "$s");
  auto nn = [](K kind) { return ValType::abstract(kind, false); };
  const ValType s = ValType::ref(0), s_null = ValType::ref_null(0), a = ValType::ref(1), f = ValType::ref(2),
                sub = ValType::ref(3);
  struct Row {
    ValType sub;
    ValType sup;
    bool holds;
  };
  const Row rows[] = {
      // Bottoms lie under every type of their hierarchy, kept nullability and all.
      {nn(K::Nullref), s, true},
      {nn(K::Nullref), nn(K::I31ref), true},
      {K::Nullref, s, false},
      {K::Nullref, s_null, true},
      {nn(K::NullFuncref), f, true},
      {nn(K::NullFuncref), s, false},
      {K::NullExternref, K::Externref, true},
      {K::NullExternref, K::Anyref, false},
      {nn(K::NullExnref), nn(K::Exnref), true},
      {K::NullExnref, K::Funcref, false},
      // Abstract types.
      {nn(K::I31ref), nn(K::Eqref), true},
      {K::I31ref, nn(K::Eqref), false},
      {K::Eqref, K::Anyref, true},
      {K::Anyref, K::Eqref, false},
      {nn(K::Funcref), K::Anyref, false},
      {K::Structref, K::Arrayref, false},
      {K::Externref, K::Anyref, false},
      // Defined types: under their kind, their parents and the tops.
      {s, nn(K::Structref), true},
      {s, nn(K::Eqref), true},
      {a, K::Arrayref, true},
      {a, K::Structref, false},
      {f, nn(K::Funcref), true},
      {f, K::Anyref, false},
      {sub, s, true},
      {s, sub, false},
      {sub, s_null, true},
      {s_null, s, false},
      {K::Structref, s_null, false},
      // Numbers match themselves alone; Unknown matches anything.
      {K::I32, K::I32, true},
      {K::I32, K::I64, false},
      {K::I32, K::Anyref, false},
      {K::Unknown, s, true},
      {s, K::Unknown, true},
      // A defined type the table does not hold is not told apart.
      {ValType::ref(9), K::Externref, true},
  };
  for (const Row& row : rows)
    EXPECT_EQ(is_subtype(row.sub, row.sup, table), row.holds)
        << val_type_debug(row.sub) << " <: " << val_type_debug(row.sup);
}

}  // namespace
}  // namespace quarnel::type_check_test
