// The comparison of value-type lists, which needs no syntax tree.

#include <gtest/gtest.h>

#include "diagnostics_core/module_checks.h"

namespace quarnel {
namespace {

TEST(ModuleElementTypes, SameValueTypesComparesIndicesWithoutSubtyping) {
  EXPECT_TRUE(same_value_types({ValType::I32, ValType::ref(2)}, {ValType::I32, ValType::ref(2)}));
  EXPECT_FALSE(same_value_types({ValType::ref(2)}, {ValType::ref(3)}));
  EXPECT_FALSE(same_value_types({ValType::ref(2)}, {ValType::ref_null(2)}));
  EXPECT_FALSE(same_value_types({ValType::I32}, {ValType::I32, ValType::I32}));
  EXPECT_FALSE(same_value_types({ValType::Nullref}, {ValType::Anyref}));
}

}  // namespace
}  // namespace quarnel
