#pragma once

// Modules of one shape each, grown to a size, for the scaling benchmark:
// every shape stresses one way a document can be large. The same shape and
// size always give the same text, and every module is valid (the benchmark
// stops on a published Error).

#include <array>
#include <cstddef>
#include <string>
#include <string_view>

namespace quarnel::bench {

enum class Shape {
  SmallFunctions,      // many small functions calling each other
  HugeFunction,        // one function whose body is the whole size
  CommentedOneLiners,  // many one-line functions, each with a comment line above
  IndirectCalls,       // many "call_indirect (type N)" with N near the last of many types, defined and implicit
  DeepNesting,         // one function nested as deep as the size allows
  // The edit benchmark's shapes, beside the scaling ones (not in ALL_SHAPES):
  FieldsAndHugeFunction,  // one huge function between a few of every other field
  TypesAndImports,        // thousands of function types and imports, functions calling the imports
  LongFunction,           // one function of one-line statements "(drop (i32.add (local.get $p) (i32.const N)))"
  OneLineGlobals,         // one-line globals "(global i32 (i32.const N))" and nothing else
};

inline constexpr std::array<Shape, 5> ALL_SHAPES = {Shape::SmallFunctions, Shape::HugeFunction,
                                                    Shape::CommentedOneLiners, Shape::IndirectCalls,
                                                    Shape::DeepNesting};

// The short name of a shape ("small-functions", ...), and back (false when
// the name is unknown).
std::string_view shape_name(Shape shape);
bool shape_from_name(std::string_view name, Shape& shape);

// A module of the shape of at least `target_bytes` bytes (a little more).
// Each holds at least once "(local.get ", "(call $" and "(func $", the
// places the benchmark's requests go to, and "(i32.const " with a digit,
// where its keystrokes go.
std::string generate_shape(Shape shape, std::size_t target_bytes);

// The fields that the edit benchmark changes, for a module that has few of
// its own: a mutable global with a decimal initialiser, an active element
// segment with a decimal offset into the table "$beside" (which the module
// must define, of 64 elements), an exported function that the segment names,
// a function that nothing refers to, and a function type that nothing uses.
// Their names end in `n`.
void beside_fields(std::string& out, unsigned n);
inline constexpr std::string_view BESIDE_TABLE = "  (table $beside 64 funcref)\n";

}  // namespace quarnel::bench
