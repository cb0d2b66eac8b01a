#include <gtest/gtest.h>

#include <unordered_set>

#include "parser/value_type.h"

namespace quarnel {
namespace {

TEST(ValTypeText, TextAndDebugForms) {
  const std::tuple<ValType, std::string, std::string> cases[] = {
      {ValType::I32, "i32", "I32"},
      {ValType::V128, "v128", "V128"},
      {ValType::I16, "i16", "I16"},
      {ValType::NullExternref, "nullexternref", "NullExternref"},
      {ValType::NonNullFuncref, "(ref func)", "NonNullFuncref"},
      {ValType::NonNullI31ref, "(ref i31)", "NonNullI31ref"},
      {ValType::ref(3), "(ref 3)", "Ref(3)"},
      {ValType::ref_null(0), "(ref null 0)", "RefNull(0)"},
      {ValType::Unknown, "unknown", "Unknown"},
  };
  for (const auto& [type, text, debug] : cases) {
    EXPECT_EQ(val_type_to_string(type), text);
    EXPECT_EQ(val_type_debug(type), debug);
    EXPECT_EQ(fmt::format("<{}>", type), "<" + text + ">");
  }
}

TEST(ParseValueType, SeventeenKeywordsExactly) {
  const char* keywords[] = {"i32",     "i64",     "f32",       "f64",     "v128",        "i8",
                            "i16",     "funcref", "externref", "structref", "arrayref", "i31ref",
                            "anyref",  "eqref",   "nullref",   "nullfuncref", "nullexternref"};
  for (int tag = 0; tag < 17; ++tag) {
    auto parsed = parse_value_type(keywords[tag]);
    ASSERT_TRUE(parsed) << keywords[tag];
    EXPECT_EQ(parsed->kind, tag);
    EXPECT_EQ(val_type_to_string(*parsed), keywords[tag]);
  }
  for (const char* other : {" i32", "i32 ", "I32", "exnref", "nullexnref", "(ref func)", "unknown", ""})
    EXPECT_EQ(parse_value_type(other), std::nullopt) << other;
}

TEST(ValTypeEquality, IndexCountsForReferencesOnly) {
  EXPECT_EQ(ValType::ref(1), ValType::ref(1));
  EXPECT_NE(ValType::ref(1), ValType::ref(2));
  EXPECT_NE(ValType::ref(1), ValType::ref_null(1));
  EXPECT_EQ(ValType(ValType::I32), ValType::I32);
  EXPECT_NE(ValType(ValType::I32), ValType::I64);
}

TEST(FuncSignature, EqualityAndHashAgree) {
  FuncSignature a{{ValType::I32, ValType::ref(2)}, {ValType::F64}};
  FuncSignature b = a;
  FuncSignature c{{ValType::I32, ValType::ref(3)}, {ValType::F64}};
  FuncSignature d{{ValType::I32}, {ValType::ref(2), ValType::F64}};  // same types, other split
  EXPECT_TRUE(func_signature_eq(a, b));
  EXPECT_EQ(hash_func_signature(a), hash_func_signature(b));
  EXPECT_FALSE(func_signature_eq(a, c));
  EXPECT_FALSE(func_signature_eq(a, d));
  std::unordered_set<FuncSignature> set{a, b, c, d};
  EXPECT_EQ(set.size(), 3u);
}

}  // namespace
}  // namespace quarnel
