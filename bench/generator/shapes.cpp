#include "generator/shapes.h"

#include <fmt/format.h>

#include <string_view>
#include <vector>

namespace quarnel::bench {
namespace {

// Small functions: each reads its parameters, calls the one before it and
// adds a constant.
void small_functions(std::string& out, std::size_t target) {
  out += "(module\n  (func $f0 (param $a i32) (param $b i32) (result i32)\n    (i32.add (local.get $a) (local.get $b)))\n";
  for (unsigned n = 1; out.size() < target; ++n) {
    out += fmt::format(
        "  (func $f{0} (param $a i32) (param $b i32) (result i32)\n"
        "    (i32.add (call $f{1} (local.get $a) (i32.const {2})) (local.get $b)))\n",
        n, n - 1, n % 1000);
  }
  out += ")\n";
}

// One function: a long run of statements on a few locals, flat and folded,
// and the helper it calls; the text ends at `target` (a little more).
void huge_function_fields(std::string& out, std::size_t target) {
  out +=
      "  (func $id (param $v i32) (result i32) (local.get $v))\n"
      "  (func $huge (param $a i32) (result i32)\n"
      "    (local $x i32) (local $y i64)\n";
  for (unsigned n = 0; out.size() + 20 < target; ++n) {
    out += fmt::format(
        "    (local.set $x (i32.add (local.get $x) (call $id (i32.const {0}))))\n"
        "    (local.set $y (i64.extend_i32_u (local.get $a)))\n"
        "    local.get $x\n"
        "    i32.const {1}\n"
        "    i32.xor\n"
        "    local.set $x\n",
        n % 1000, (n * 7) % 1000);
  }
  out += "    (i32.add (local.get $x) (i32.wrap_i64 (local.get $y))))\n";
}

void huge_function(std::string& out, std::size_t target) {
  out += "(module\n";
  huge_function_fields(out, target);
  out += ")\n";
}

// The huge function with a few of every other field before and after it.
void fields_and_huge_function(std::string& out, std::size_t target) {
  constexpr unsigned BLOCKS = 8;  // of fields on each side
  out += "(module\n";
  out += BESIDE_TABLE;
  for (unsigned n = 0; n < BLOCKS; ++n) beside_fields(out, n);
  std::string after;
  for (unsigned n = BLOCKS; n < 2 * BLOCKS; ++n) beside_fields(after, n);
  huge_function_fields(out, target > after.size() ? target - after.size() : 0);
  out += after;
  out += ")\n";
}

// One function "$long" of the parameter "$p", whose body is one statement a
// line, each dropping a sum.
void long_function(std::string& out, std::size_t target) {
  out += "(module\n  (func $long (param $p i32)\n";
  for (unsigned n = 0; out.size() + 8 < target; ++n)
    out += fmt::format("    (drop (i32.add (local.get $p) (i32.const {})))\n", n % 10000);
  out += "  )\n)\n";
}

// Globals of one line each, none named.
void one_line_globals(std::string& out, std::size_t target) {
  out += "(module\n";
  for (unsigned n = 0; out.size() + 2 < target; ++n) out += fmt::format("(global i32 (i32.const {}))\n", n % 10);
  out += ")\n";
}

// One-line functions, each with a doc comment on the line above.
void commented_one_liners(std::string& out, std::size_t target) {
  out += "(module\n  (func $f0 (param $a i32) (result i32) (local.get $a))\n";
  for (unsigned n = 1; out.size() < target; ++n) {
    out += fmt::format(
        "  ;; Returns its argument plus {1} (function {0}).\n"
        "  (func $f{0} (param $a i32) (result i32) (i32.add (call $f{2} (local.get $a)) (i32.const {1})))\n",
        n, n % 1000, n - 1);
  }
  out += ")\n";
}

// The value types of the j-th implicit signature: j written in bijective
// base 4 over i32, i64, f32, f64, so that every j gives another list.
std::vector<std::string_view> implicit_params(unsigned j) {
  static constexpr std::string_view TYPES[] = {"i32", "i64", "f32", "f64"};
  std::vector<std::string_view> params;
  for (unsigned n = j + 1; n > 0; n = (n - 1) / 4) params.push_back(TYPES[(n - 1) % 4]);
  return params;
}

// A quarter of the text is type definitions, a quarter functions without a
// type use, each of a signature of its own (the implicit function types,
// numbered after the definitions), and the rest functions of indirect calls
// through the last types of both kinds: the type indices grow with the size.
void indirect_calls(std::string& out, std::size_t target) {
  out += "(module\n  (table $t 16 funcref)\n";
  unsigned types = 0;
  while (out.size() < target / 4) {
    out += fmt::format("  (type $t{0} (func (param i32 i32) (result i32)))\n", types);
    ++types;
  }
  unsigned implicit = 0;
  while (out.size() < target / 2) {
    out += fmt::format("  (func $s{} (param", implicit);
    for (std::string_view type : implicit_params(implicit)) out += fmt::format(" {}", type);
    out += "))\n";
    ++implicit;
  }
  out += "  (func $g (param $a i32) (result i32) (local.get $a))\n";
  for (unsigned n = 0; out.size() < target; ++n) {
    const unsigned j = implicit - 1 - n % 8;
    std::string operands;
    for (std::string_view type : implicit_params(j)) operands += fmt::format(" ({}.const {})", type, n % 10);
    out += fmt::format(
        "  (func $f{0} (param $a i32) (param $b i32) (result i32)\n"
        "    (call_indirect (type {1}){2} (i32.const {4}))\n"
        "    (call_indirect $t (type {3}) (call $g (local.get $b)) (local.get $a) (i32.const {5})))\n",
        n, types + j, operands, types - 1 - (n + 3) % 8, n % 16, (n + 5) % 16);
  }
  out += ")\n";
}

// The value types of function type k: parameters from implicit_params, a
// result or none.
std::string type_signature(unsigned k) {
  static constexpr std::string_view RESULTS[] = {"", " (result i32)", " (result i64)", " (result f64)", " (result i32)"};
  std::string out = "(func (param";
  for (std::string_view type : implicit_params(k % 340)) out += fmt::format(" {}", type);
  out += ")";
  out += RESULTS[k % 5];
  out += ")";
  return out;
}

// An operand of the value type: the function's parameter or a constant.
std::string operand(std::string_view type, unsigned n) {
  if (type == "i32") return "(local.get $a)";
  return fmt::format("({}.const {})", type, n % 100);
}

// A call of import (or through the table, of type) k with an operand for
// each parameter, its result dropped.
std::string call_of(unsigned k, unsigned n, bool indirect) {
  std::string operands;
  for (std::string_view type : implicit_params(k % 340)) operands += fmt::format(" {}", operand(type, n));
  const std::string call = indirect ? fmt::format("(call_indirect $beside (type $t{}){} (i32.const {}))", k, operands, n % 64)
                                    : fmt::format("(call $i{}{})", k, operands);
  return k % 5 == 0 ? call : fmt::format("(drop {})", call);
}

// Half of the text is function types, each imported as a function but every
// sixteenth (which nothing uses), and every sixteenth also a global import;
// the rest functions that call imports directly and through the table, with
// the fields of beside_fields now and then.
void types_and_imports(std::string& out, std::size_t target) {
  out += "(module\n";
  unsigned types = 0;
  for (; out.size() < target / 2 || types < 32; ++types) {
    out += fmt::format("  (type $t{} {})\n", types, type_signature(types));
    if (types % 16 == 15) continue;
    out += fmt::format("  (import \"env{}\" \"f{}\" (func $i{} (type $t{})))\n", types % 32, types, types, types);
    if (types % 16 == 0) out += fmt::format("  (import \"env\" \"g{0}\" (global $ig{0} i32))\n", types);
  }
  out += BESIDE_TABLE;
  // An imported function of another type than every sixteenth.
  auto used = [&](unsigned k) { return k % 16 == 15 ? k - 1 : k; };
  for (unsigned n = 0; out.size() < target; ++n) {
    if (n % 64 == 0) beside_fields(out, n / 64);
    out += fmt::format(
        "  (func $c{0} (export \"c{0}\") (param $a i32) (result i32)\n"
        "    {1}\n"
        "    {2}\n"
        "    {3}\n"
        "    (i32.add (local.get $a) (global.get $ig{4})))\n",
        n, call_of(used((n * 7) % types), n, false), call_of(used((n * 13 + 5) % types), n, false),
        call_of(used((n * 31 + 11) % types), n, true), 16 * ((n * 3) % ((types + 15) / 16)));
  }
  out += ")\n";
}

// One function nested as deep as the size allows: named blocks, each
// leaving the value of the block inside it.
void deep_nesting(std::string& out, std::size_t target) {
  out +=
      "(module\n"
      "  (func $id (param $v i32) (result i32) (local.get $v))\n"
      "  (func $deep (param $p i32) (result i32)\n";
  static constexpr std::string_view INNER = "(i32.add (call $id (local.get $p)) (i32.const 7))\n";
  std::size_t depth = 0;
  // Each level costs its opening line and the closing ")\n" that follows.
  while (out.size() + 2 * depth + INNER.size() + 8 < target) {
    out += fmt::format("(block $l{} (result i32)\n", depth);
    ++depth;
  }
  out += INNER;
  for (std::size_t i = 0; i < depth; ++i) out += ")\n";
  out += "))\n";
}

}  // namespace

void beside_fields(std::string& out, unsigned n) {
  out += fmt::format(
      "  (type $bt{0} (func (param i32 f64) (result i64)))\n"
      "  (global $bg{0} (mut i32) (i32.const {1}))\n"
      "  (elem (table $beside) (i32.const {2}) func $bf{0})\n"
      "  (func $bf{0} (export \"bf{0}\") (param $a i32) (result i32)\n"
      "    (i32.add (local.get $a) (i32.const {3})))\n"
      "  (func $bh{0} (param $a i64) (result i64)\n"
      "    (i64.mul (local.get $a) (i64.const {4})))\n",
      n, (n * 7919u) % 100000u, n % 64, n % 1000, n % 1000 + 1);
}

std::string_view shape_name(Shape shape) {
  switch (shape) {
    case Shape::SmallFunctions:
      return "small-functions";
    case Shape::HugeFunction:
      return "huge-function";
    case Shape::CommentedOneLiners:
      return "commented-one-liners";
    case Shape::IndirectCalls:
      return "indirect-calls";
    case Shape::DeepNesting:
      return "deep-nesting";
    case Shape::FieldsAndHugeFunction:
      return "fields-and-huge-function";
    case Shape::TypesAndImports:
      return "types-and-imports";
    case Shape::LongFunction:
      return "long-function";
    case Shape::OneLineGlobals:
      return "one-line-globals";
  }
  return "?";
}

bool shape_from_name(std::string_view name, Shape& shape) {
  for (Shape s : {Shape::SmallFunctions, Shape::HugeFunction, Shape::CommentedOneLiners, Shape::IndirectCalls,
                  Shape::DeepNesting, Shape::FieldsAndHugeFunction, Shape::TypesAndImports, Shape::LongFunction,
                  Shape::OneLineGlobals}) {
    if (shape_name(s) == name) {
      shape = s;
      return true;
    }
  }
  return false;
}

std::string generate_shape(Shape shape, std::size_t target_bytes) {
  std::string out;
  out.reserve(target_bytes + 256);
  switch (shape) {
    case Shape::SmallFunctions:
      small_functions(out, target_bytes);
      break;
    case Shape::HugeFunction:
      huge_function(out, target_bytes);
      break;
    case Shape::CommentedOneLiners:
      commented_one_liners(out, target_bytes);
      break;
    case Shape::IndirectCalls:
      indirect_calls(out, target_bytes);
      break;
    case Shape::DeepNesting:
      deep_nesting(out, target_bytes);
      break;
    case Shape::FieldsAndHugeFunction:
      fields_and_huge_function(out, target_bytes);
      break;
    case Shape::TypesAndImports:
      types_and_imports(out, target_bytes);
      break;
    case Shape::LongFunction:
      long_function(out, target_bytes);
      break;
    case Shape::OneLineGlobals:
      one_line_globals(out, target_bytes);
      break;
  }
  return out;
}

}  // namespace quarnel::bench
