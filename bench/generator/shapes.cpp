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

// One function: a long run of statements on a few locals, flat and folded.
void huge_function(std::string& out, std::size_t target) {
  out +=
      "(module\n"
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
  out += "    (i32.add (local.get $x) (i32.wrap_i64 (local.get $y))))\n)\n";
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
  }
  return "?";
}

bool shape_from_name(std::string_view name, Shape& shape) {
  for (Shape s : ALL_SHAPES) {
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
  }
  return out;
}

}  // namespace quarnel::bench
