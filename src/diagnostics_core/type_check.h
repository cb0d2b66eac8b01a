// The operand-stack type check of one function body: the value stack, the
// open control frames and the findings of the check.
#pragma once

#include <tree_sitter/api.h>

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "diagnostics_core/diagnostic.h"
#include "parser/symbol_table.h"
#include "parser/value_type.h"

namespace quarnel {

enum class FrameKind : std::uint8_t {
  Function = 0,  // the function body
  Block = 1,     // block and the legacy try
  Loop = 2,
  If = 3,
  TryTable = 4,
  Catch = 5,  // a flat legacy try from its first catch arm on, which rethrow may name
};

struct ControlFrame {
  std::vector<ValType> params;
  std::vector<ValType> results;
  std::optional<std::string> label;  // "$" label, normalised; none when unlabelled
  std::size_t height = 0;            // operand count when the frame was opened
  bool unreachable = false;
  FrameKind kind = FrameKind::Block;
};

// One per function body. Unknown is the wildcard: what a pop yields in
// unreachable code and what an instruction without known types pushes.
struct TypeChecker {
  std::vector<ValType> operands;  // the last element is the top
  std::vector<ControlFrame> frames;  // the last element is the innermost
  std::vector<DiagnosticRecord> diagnostics;
  // The module's type definitions, which decide the subtyping of defined
  // types and name them in messages; set by whoever runs the check, never
  // part of the state kept between checks. Without it a defined type
  // matches any reference type.
  const SymbolTable* types = nullptr;
};

// Frames.
void push_frame(TypeChecker& checker, FrameKind kind, std::vector<ValType> params, std::vector<ValType> results,
                std::optional<std::string> label);
void pop_frame(TypeChecker& checker, TSNode node);
// Ends an arm of the innermost frame at `node` (its results are checked, its
// values dropped) and starts the next with the `entry` values on the stack:
// an else arm with the frame's params (begin_else), a catch arm of a legacy
// try with what the exception carries.
void begin_arm(TypeChecker& checker, TSNode node, const std::vector<ValType>& entry);
void begin_else(TypeChecker& checker, TSNode node);
void mark_unreachable(TypeChecker& checker);

// Operands.
std::optional<ValType> pop_raw(TypeChecker& checker);
std::optional<ValType> pop_operand(TypeChecker& checker);
void pop_expect(TypeChecker& checker, ValType expected, TSNode node);
void pop_operands(TypeChecker& checker, const std::vector<ValType>& expected, TSNode node,
                  std::optional<std::string_view> name);
void pop_operands_above(TypeChecker& checker, const std::vector<ValType>& expected, TSNode node,
                        std::optional<std::string_view> name, std::size_t height, bool unreachable);
// pop_operands of `count` operands of one type, without listing them (the
// count may come from an immediate of any size).
void pop_repeated(TypeChecker& checker, ValType type, std::uint64_t count, TSNode node, std::string_view name);
std::optional<ValType> peek_operand(const TypeChecker& checker, std::size_t depth);
void push_operand(TypeChecker& checker, ValType type);

// Labels, counted from the innermost frame (depth 0).
std::optional<std::vector<ValType>> label_types(const TypeChecker& checker, std::size_t depth);
std::optional<std::vector<ValType>> pop_label_types(TypeChecker& checker, std::size_t depth, TSNode node,
                                                    std::string_view name);
// The innermost frame whose label names the same as the text (compared normalised).
std::optional<std::size_t> find_label(const TypeChecker& checker, std::string_view text);

// Matching of value types: `actual` is a subtype of `expected` (Unknown on
// either side matches).
bool value_type_matches(const TypeChecker& checker, ValType actual, ValType expected);
bool value_type_equal(ValType a, ValType b);
// A type as the checker's messages show it: "(ref $s)" for a named type.
std::string type_text(const TypeChecker& checker, ValType type);

// The range of a node; the empty range for a null node.
Range checked_node_range(TSNode node);

// A type-checker finding (severity Error) with a code.
void report(TypeChecker& checker, TSNode node, std::string message, std::string_view code);

}  // namespace quarnel
