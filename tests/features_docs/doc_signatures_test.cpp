// The backquoted signatures of the documentation rows against the operand and
// result types that the instruction's mnemonic alone determines: numeric
// operators, conversions, loads and stores (shown for a 32-bit memory),
// atomics, and the v128 and lane-shape instructions.

#include <gtest/gtest.h>

#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "doc_row.h"
#include "features/hover_docs.h"

namespace quarnel {
namespace {

using Types = std::vector<std::string>;

// The param and result type lists a mnemonic implies, in stack order, compared element by element
// with the lists parse_signature reads from a row.
struct Expected {
  Types params;
  Types results;
};

// Exact match against a short list, scanned in order; the position of an option in the list does
// not change the result.
bool one_of(std::string_view s, std::initializer_list<std::string_view> options) {
  for (auto o : options) {
    if (s == o) return true;
  }
  return false;
}

// True when any prefix matches; an empty prefix in the list would match every string.
bool starts_with_any(std::string_view s, std::initializer_list<std::string_view> prefixes) {
  for (auto p : prefixes) {
    if (s.starts_with(p)) return true;
  }
  return false;
}

// "i32", "i64", "f32" or "f64" from a conversion suffix such as "trunc_f64_s".
std::optional<std::string> conversion_source(std::string_view op) {
  // Verbs are tried in list order, and the first prefix that matches decides without trying later
  // verbs, so trunc_sat_ must come before trunc_: otherwise "trunc_sat_f32_s" would leave
  // "sat_f32_s", whose first three characters are not a type, and nothing would be returned.
  for (std::string_view verb : {"wrap_", "extend_", "trunc_sat_", "trunc_", "convert_", "demote_", "promote_",
                                "reinterpret_"}) {
    if (!op.starts_with(verb)) continue;
    std::string_view rest = op.substr(verb.size());
    // A suffix shorter than three characters, such as "wrap_" alone, cannot hold a type name.
    if (rest.size() < 3) return std::nullopt;
    std::string_view type = rest.substr(0, 3);
    std::string_view tail = rest.substr(3);
    // Only a bare type or one followed by _s or _u is accepted: "trunc_f64_s" gives type "f64" and
    // tail "_s", while "extend_i32_x" returns nothing.
    if (!one_of(type, {"i32", "i64", "f32", "f64"}) || !one_of(tail, {"", "_s", "_u"})) return std::nullopt;
    return std::string(type);
  }
  return std::nullopt;
}

// Maps an operator of i32, i64, f32 or f64 to its types, with t as the prefix type: p "i64" and op
// "lt_u" give params i64 i64 and result i32. Comparisons and eqz always yield i32, and loads and
// stores take an i32 address, as for a 32-bit memory.
std::optional<Expected> scalar_signature(std::string_view p, std::string_view op) {
  const std::string t(p);
  if (op == "const") return Expected{{}, {t}};
  if (one_of(op, {"add", "sub", "mul", "div", "div_s", "div_u", "rem_s", "rem_u", "and", "or", "xor", "shl",
                  "shr_s", "shr_u", "rotl", "rotr", "min", "max", "copysign"})) {
    return Expected{{t, t}, {t}};
  }
  if (one_of(op, {"eq", "ne", "lt", "gt", "le", "ge", "lt_s", "lt_u", "gt_s", "gt_u", "le_s", "le_u", "ge_s",
                  "ge_u"})) {
    return Expected{{t, t}, {"i32"}};
  }
  if (op == "eqz") return Expected{{t}, {"i32"}};
  if (one_of(op, {"clz", "ctz", "popcnt", "abs", "neg", "ceil", "floor", "trunc", "nearest", "sqrt", "extend8_s",
                  "extend16_s", "extend32_s"})) {
    return Expected{{t}, {t}};
  }
  // For "f32.convert_i64_u" the source is i64 and the result f32; a malformed conversion suffix
  // falls through to the load and store checks.
  if (auto src = conversion_source(op)) return Expected{{*src}, {t}};
  if (one_of(op, {"load", "load8_s", "load8_u", "load16_s", "load16_u", "load32_s", "load32_u"})) {
    return Expected{{"i32"}, {t}};
  }
  if (one_of(op, {"store", "store8", "store16", "store32"})) return Expected{{"i32", t}, {}};
  // Only the first dot splits the key, so atomic names keep their dotted tail in op:
  // "i64.atomic.rmw32.cmpxchg_u" arrives as op "atomic.rmw32.cmpxchg_u".
  if (op.starts_with("atomic.load")) return Expected{{"i32"}, {t}};
  if (op.starts_with("atomic.store")) return Expected{{"i32", t}, {}};
  if (op.starts_with("atomic.rmw")) {
    // Compare-exchange takes an address and two t values; every other read-modify-write takes an
    // address and one t; both yield one t.
    if (op.find(".cmpxchg") != std::string_view::npos) return Expected{{"i32", t, t}, {t}};
    return Expected{{"i32", t}, {t}};
  }
  // Unmatched operators return nothing, and the coverage pass of the test then reports the row as
  // having no derived signature.
  return std::nullopt;
}

// Whole-vector operators under the v128 prefix; loads and stores take an i32 address, and the lane
// forms of load also take the vector being updated.
std::optional<Expected> v128_signature(std::string_view op) {
  if (op == "const") return Expected{{}, {"v128"}};
  if (one_of(op, {"and", "or", "xor", "andnot"})) return Expected{{"v128", "v128"}, {"v128"}};
  if (op == "not") return Expected{{"v128"}, {"v128"}};
  if (op == "bitselect") return Expected{{"v128", "v128", "v128"}, {"v128"}};
  if (op == "any_true") return Expected{{"v128"}, {"i32"}};
  if (op.starts_with("load")) {
    // A _lane load takes the address and then the vector, so "load8_lane" gives params i32 v128
    // and result v128.
    if (op.ends_with("_lane")) return Expected{{"i32", "v128"}, {"v128"}};
    return Expected{{"i32"}, {"v128"}};
  }
  // Every store, the _lane forms included, takes an address and a vector and has no result.
  if (op.starts_with("store")) return Expected{{"i32", "v128"}, {}};
  return std::nullopt;
}

// The lane scalar comes from the shape: i64x2 gives i64, f32x4 gives f32, f64x2 gives f64, and
// i8x16, i16x8 and i32x4 all fall to i32.
std::optional<Expected> lane_signature(std::string_view shape, std::string_view op) {
  const std::string lane = shape.starts_with("i64") ? "i64"
                           : shape.starts_with("f32") ? "f32"
                           : shape.starts_with("f64") ? "f64"
                                                      : "i32";
  const Types v{"v128"};
  if (op == "splat") return Expected{{lane}, v};
  // A prefix test, so the _s and _u variants of extract_lane match too.
  if (op.starts_with("extract_lane")) return Expected{v, {lane}};
  if (op == "replace_lane") return Expected{{"v128", lane}, v};
  // Shift counts are a scalar i32, whatever the lane shape.
  if (one_of(op, {"shl", "shr_s", "shr_u"})) return Expected{{"v128", "i32"}, v};
  if (one_of(op, {"all_true", "bitmask"})) return Expected{v, {"i32"}};
  // Former names of the v128 extending loads.
  if (starts_with_any(op, {"load8x8_", "load16x4_", "load32x2_"})) return Expected{{"i32"}, v};
  // Three-operand relaxed forms are checked before the binary fallback below, which would
  // otherwise claim them.
  if (one_of(op, {"relaxed_madd", "relaxed_nmadd", "relaxed_laneselect", "relaxed_dot_i8x16_i7x16_add_s"})) {
    return Expected{{"v128", "v128", "v128"}, v};
  }
  // Unary lane operations and shape-changing conversions take one vector and return one.
  if (one_of(op, {"neg", "abs", "popcnt", "sqrt", "ceil", "floor", "trunc", "nearest"}) ||
      starts_with_any(op, {"extend_low_", "extend_high_", "extadd_pairwise_", "promote_low_", "demote_", "convert_",
                           "trunc_sat_", "relaxed_trunc_"})) {
    return Expected{v, v};
  }
  // Any other lane operator is taken as binary over two vectors, so this helper never returns
  // nothing; a wrong guess shows up as a mismatch with the documented signature.
  return Expected{{"v128", "v128"}, v};
}

// Splits the key at its first dot, and keys without a dot have no derivation. Prefix families go
// to the helpers above; the remaining memory, atomic and reference keys are matched whole, and any
// other key returns nothing, so the test skips it.
std::optional<Expected> derived_signature(std::string_view key) {
  const auto dot = key.find('.');
  if (dot == std::string_view::npos) return std::nullopt;
  const std::string_view prefix = key.substr(0, dot);
  const std::string_view op = key.substr(dot + 1);
  if (one_of(prefix, {"i32", "i64", "f32", "f64"})) return scalar_signature(prefix, op);
  if (prefix == "v128") return v128_signature(op);
  if (one_of(prefix, {"i8x16", "i16x8", "i32x4", "i64x2", "f32x4", "f64x2"})) return lane_signature(prefix, op);
  // Sizes and addresses are i32 here, for the 32-bit memory the signatures assume.
  if (key == "memory.size") return Expected{{}, {"i32"}};
  if (key == "memory.grow") return Expected{{"i32"}, {"i32"}};
  if (one_of(key, {"memory.fill", "memory.copy", "memory.init", "table.copy", "table.init"})) {
    return Expected{{"i32", "i32", "i32"}, {}};
  }
  if (key == "memory.atomic.wait32") return Expected{{"i32", "i32", "i64"}, {"i32"}};
  if (key == "memory.atomic.wait64") return Expected{{"i32", "i64", "i64"}, {"i32"}};
  if (key == "memory.atomic.notify") return Expected{{"i32", "i32"}, {"i32"}};
  if (key == "atomic.fence") return Expected{{}, {}};
  if (key == "ref.eq") return Expected{{"eqref", "eqref"}, {"i32"}};
  if (key == "ref.i31") return Expected{{"i32"}, {"(ref i31)"}};
  if (one_of(key, {"i31.get_s", "i31.get_u"})) return Expected{{"i31ref"}, {"i32"}};
  if (key == "any.convert_extern") return Expected{{"externref"}, {"anyref"}};
  if (key == "extern.convert_any") return Expected{{"anyref"}, {"externref"}};
  if (key == "throw_ref") return Expected{{"exnref"}, {}};
  if (key == "array.len") return Expected{{"arrayref"}, {"i32"}};
  return std::nullopt;
}

// Only rows with a derivation are compared, and each compared key is recorded in checked so the
// second pass can demand coverage.
TEST(DocSignatures, MatchTheTypesTheMnemonicDetermines) {
  std::set<std::string_view> checked;
  for (const auto& e : KEYWORD_DOCS) {
    const auto parts = test::split_doc_row(e.markdown);
    // Every keyword row must split, even when it has no derivation.
    ASSERT_TRUE(parts.has_value()) << e.key;
    const auto expected = derived_signature(e.key);
    if (!expected) continue;
    SCOPED_TRACE(std::string(e.key));
    // A derivable row without a signature line stops here.
    ASSERT_TRUE(parts->signature.has_value());
    const auto got = test::parse_signature(*parts->signature);
    ASSERT_TRUE(got.has_value()) << *parts->signature;
    EXPECT_EQ(got->params, expected->params);
    EXPECT_EQ(got->results, expected->results);
    checked.insert(e.key);
  }
  // Every numeric, memory, atomic and vector row takes part.
  for (const auto& e : KEYWORD_DOCS) {
    // Second pass: a key whose prefix is a numeric, vector or memory family must have been
    // compared, so adding such a row without extending derived_signature fails the test.
    const auto dot = e.key.find('.');
    if (dot == std::string_view::npos) continue;
    const auto prefix = e.key.substr(0, dot);
    if (one_of(prefix, {"i32", "i64", "f32", "f64", "v128", "i8x16", "i16x8", "i32x4", "i64x2", "f32x4", "f64x2",
                        "memory"})) {
      EXPECT_TRUE(checked.contains(e.key)) << e.key << " has no derived signature";
    }
  }
}

// Nested reference types stay whole items because the parser tracks parenthesis depth inside each
// group.
TEST(DocSignatures, ParserReadsNestedReferenceTypes) {
  const auto sig = test::parse_signature("`(param (ref null $t) i32 (ref $u)) (result (ref null $t))`");
  ASSERT_TRUE(sig.has_value());
  EXPECT_EQ(sig->params, (Types{"(ref null $t)", "i32", "(ref $u)"}));
  EXPECT_EQ(sig->results, (Types{"(ref null $t)"}));
  EXPECT_TRUE(test::parse_signature("`()`").has_value());
  EXPECT_TRUE(test::parse_signature("`(result i32)`").has_value());
  // Rejected in turn: no backquotes, an unclosed group, result before param, an empty group, empty
  // backquotes, a double blank between groups, and a group keyword other than param or result.
  for (std::string_view bad : {"(param i32)", "`(param i32`", "`(result i32) (param i32)`", "`(param)`", "``",
                               "`(param i32)  (result i32)`", "`(local i32)`"}) {
    EXPECT_FALSE(test::parse_signature(bad).has_value()) << bad;
  }
}

}  // namespace
}  // namespace quarnel
