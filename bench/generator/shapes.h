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
};

inline constexpr std::array<Shape, 5> ALL_SHAPES = {Shape::SmallFunctions, Shape::HugeFunction,
                                                    Shape::CommentedOneLiners, Shape::IndirectCalls,
                                                    Shape::DeepNesting};

// The short name of a shape ("small-functions", ...), and back (none of
// ALL_SHAPES when the name is unknown: returns false).
std::string_view shape_name(Shape shape);
bool shape_from_name(std::string_view name, Shape& shape);

// A module of the shape of at least `target_bytes` bytes (a little more).
// Each holds at least once "(local.get ", "(call $" and "(func $", the
// places the benchmark's requests go to, and "(i32.const " with a digit,
// where its keystrokes go.
std::string generate_shape(Shape shape, std::size_t target_bytes);

}  // namespace quarnel::bench
