/*
 * Checks ValType's printed and debug forms, its exact keyword parsing and its equality. It also
 * checks that FuncSignature's equality and hash agree, as an unordered_set needs them to.
 */
#include <gtest/gtest.h>

#include <unordered_set>

#include "parser/value_type.h"

namespace quarnel {
namespace {

// The text form, the debug form and fmt formatting must all agree. A non-nullable abstract type
// prints as "(ref ...)", and its debug name gains the prefix "NonNull".
TEST(ValTypeText, TextAndDebugForms) {
  const std::tuple<ValType, std::string, std::string> cases[] = {
      {ValType::I32, "i32", "I32"},
      {ValType::V128, "v128", "V128"},
      {ValType::I16, "i16", "I16"},
      {ValType::NullExternref, "nullexternref", "NullExternref"},
      {ValType::abstract(ValType::Funcref, false), "(ref func)", "NonNullFuncref"},
      {ValType::abstract(ValType::I31ref, false), "(ref i31)", "NonNullI31ref"},
      {ValType::abstract(ValType::Nullref, false), "(ref none)", "NonNullNullref"},
      {ValType::Exnref, "exnref", "Exnref"},
      {ValType::abstract(ValType::NullExnref, false), "(ref noexn)", "NonNullNullExnref"},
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

TEST(ParseValueType, KeywordsExactly) {
  const char* keywords[] = {"i32",       "i64",      "f32",    "f64",    "v128",    "i8",      "i16",
                            "funcref",   "externref", "structref", "arrayref", "i31ref", "anyref", "eqref",
                            "exnref",    "nullref",  "nullfuncref", "nullexternref", "nullexnref"};
  // The keywords are listed in the order of ValType's kinds, so each one's position equals its
  // kind. 19 is the length of the list.
  for (int tag = 0; tag < 19; ++tag) {
    auto parsed = parse_value_type(keywords[tag]);
    ASSERT_TRUE(parsed) << keywords[tag];
    EXPECT_EQ(parsed->kind, tag);
    // Every abbreviation of a reference type admits null.
    EXPECT_EQ(parsed->nullable, parsed->is_reference()) << keywords[tag];
    EXPECT_EQ(val_type_to_string(*parsed), keywords[tag]);
  }
  // Parsing takes only the exact keywords: surrounding blanks, upper case, compound forms,
  // "unknown" and the empty text are all rejected.
  for (const char* other : {" i32", "i32 ", "I32", "(ref func)", "unknown", ""})
    EXPECT_EQ(parse_value_type(other), std::nullopt) << other;
}

TEST(ValTypeEquality, IndexCountsForReferencesOnly) {
  EXPECT_EQ(ValType::ref(1), ValType::ref(1));
  EXPECT_NE(ValType::ref(1), ValType::ref(2));
  // Nullability counts as well: ref(1) and ref_null(1) differ.
  EXPECT_NE(ValType::ref(1), ValType::ref_null(1));
  // A nullable and a non-nullable funcref are not equal.
  EXPECT_NE(ValType(ValType::Funcref), ValType::abstract(ValType::Funcref, false));
  EXPECT_EQ(ValType(ValType::I32), ValType::I32);
  EXPECT_NE(ValType(ValType::I32), ValType::I64);
}

TEST(FuncSignature, EqualityAndHashAgree) {
  FuncSignature a{{ValType::I32, ValType::ref(2)}, {ValType::F64}};
  FuncSignature b = a;
  FuncSignature c{{ValType::I32, ValType::ref(3)}, {ValType::F64}};
  // d holds the same types as a, but they are split differently between parameters and results.
  FuncSignature d{{ValType::I32}, {ValType::ref(2), ValType::F64}};  // same types, other split
  FuncSignature e{{ValType::I32, ValType::ref_null(2)}, {ValType::F64}};
  EXPECT_TRUE(func_signature_eq(a, b));
  EXPECT_EQ(hash_func_signature(a), hash_func_signature(b));
  EXPECT_FALSE(func_signature_eq(a, c));
  EXPECT_FALSE(func_signature_eq(a, d));
  EXPECT_FALSE(func_signature_eq(a, e));
  // Of the five signatures, a and b are equal with equal hashes, so the set keeps four.
  std::unordered_set<FuncSignature> set{a, b, c, d, e};
  EXPECT_EQ(set.size(), 4u);
}

}  // namespace
}  // namespace quarnel
