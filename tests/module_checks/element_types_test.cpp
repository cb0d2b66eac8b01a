// The rules of element-expression types and of comparing value-type lists,
// which need no syntax tree.

#include <gtest/gtest.h>

#include "diagnostics_core/module_checks.h"

namespace quarnel {
namespace {

TEST(ModuleElementTypes, ExpressionTypeAgainstElementType) {
  using K = ValType::Kind;
  struct Row {
    K expression;
    ValType element;
    bool compatible;
  };
  const Row rows[] = {
      {K::Funcref, K::Funcref, true},
      {K::Funcref, K::Externref, false},
      {K::Funcref, K::Anyref, true},
      {K::Externref, K::Externref, true},
      {K::Externref, K::Funcref, false},
      {K::Externref, ValType::ref_null(0), true},
      {K::NullFuncref, K::Externref, true},
      {K::NullExternref, K::Funcref, true},
      {K::I32, K::I32, true},
      {K::I32, K::Funcref, false},
      {K::I64, K::Externref, false},
      {K::F32, K::Anyref, false},
      {K::V128, K::I32, false},
      {K::I8, K::Funcref, true},
      {K::Structref, K::Funcref, true},
      {K::Anyref, K::Externref, true},
  };
  for (const Row& row : rows)
    EXPECT_EQ(elem_type_compatible(row.expression, row.element), row.compatible)
        << val_type_debug(row.expression) << " in " << val_type_debug(row.element);
}

TEST(ModuleElementTypes, SameValueTypesComparesIndicesWithoutSubtyping) {
  EXPECT_TRUE(same_value_types({ValType::I32, ValType::ref(2)}, {ValType::I32, ValType::ref(2)}));
  EXPECT_FALSE(same_value_types({ValType::ref(2)}, {ValType::ref(3)}));
  EXPECT_FALSE(same_value_types({ValType::ref(2)}, {ValType::ref_null(2)}));
  EXPECT_FALSE(same_value_types({ValType::I32}, {ValType::I32, ValType::I32}));
  EXPECT_FALSE(same_value_types({ValType::Nullref}, {ValType::Anyref}));
}

}  // namespace
}  // namespace quarnel
