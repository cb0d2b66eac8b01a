/*
 * Tracks a stack type checker's state, an operand stack of value types and a stack of control
 * frames, and records type-mismatch and stack-underflow findings in `checker.diagnostics`. Each
 * frame keeps the operand-stack height at its entry. Pops never go below the innermost frame's
 * height: there they report a shortfall, or yield Unknown once the frame is marked unreachable.
 * `push_frame` and `pop_frame` bracket a block, and `begin_arm` or `begin_else` reset the stack
 * between its arms. Label lookups count frames from the innermost outward.
 */
#include "diagnostics_core/type_check.h"

#include <fmt/format.h>

#include <utility>

#include "diagnostics_core/subtype.h"
#include "parser/literals.h"
#include "utils/node.h"

namespace quarnel {

namespace {

// Stored as each record's `code`, so the two kinds of finding can be told apart without reading
// the message.
constexpr std::string_view TYPE_MISMATCH = "type-mismatch";
constexpr std::string_view STACK_UNDERFLOW = "stack-underflow";

std::string_view plural_values(std::size_t n) { return n == 1 ? "value" : "values"; }

// Outside any frame the whole stack is available, so the floor is 0 and nothing counts as
// unreachable.
std::size_t innermost_height(const TypeChecker& checker) {
  return checker.frames.empty() ? 0 : checker.frames.back().height;
}

bool innermost_unreachable(const TypeChecker& checker) {
  return !checker.frames.empty() && checker.frames.back().unreachable;
}

// Only ever shrinks the stack. A stack already below `height` is left alone, not padded up to it.
void truncate_to(TypeChecker& checker, std::size_t height) {
  if (checker.operands.size() >= height) checker.operands.resize(height);
}

// Counts what lies above the frame's floor. For 5 operands over a height of 2, it reports 3 extra
// values.
void report_surplus(TypeChecker& checker, std::size_t height, TSNode node) {
  std::size_t count = checker.operands.size();
  std::size_t surplus = count > height ? count - height : 0;
  if (surplus > 0)
    report(checker, node, fmt::format("type mismatch: block leaves {} extra value(s) on stack", surplus),
           TYPE_MISMATCH);
}

// pop_operands_above for n expected types, the i-th (from 0, deepest first)
// given by expected_at(i).
template <typename ExpectedAt>
void pop_expected_above(TypeChecker& checker, std::uint64_t n, ExpectedAt&& expected_at, TSNode node,
                        std::optional<std::string_view> name, std::size_t height, bool unreachable) {
  std::size_t count = checker.operands.size();
  // Operands at or below `height` belong to enclosing frames, so they never count as available.
  std::size_t available = count > height ? count - height : 0;
  // A reachable shortfall gives a single finding and then drops everything above the floor,
  // without checking the types one by one. Unreachable code is never reported here.
  if (!unreachable && available < n) {
    if (name) {
      report(checker, node,
             fmt::format("Stack underflow: '{}' requires {} {} but only {} available on stack", *name, n,
                         plural_values(n), available),
             STACK_UNDERFLOW);
    } else {
      report(checker, node,
             fmt::format("type mismatch: expected {} {} on stack, found {}", n, plural_values(n), available),
             TYPE_MISMATCH);
    }
    truncate_to(checker, height);
    return;
  }
  // Counts `i` down from n-1, so the top of the stack is matched against the last expected type.
  // For expected [i32, i64], the first pop is checked against i64.
  for (std::uint64_t i = n; i-- > 0;) {
    // At the height the rest is Unknown (unreachable code) or missing: neither is reported.
    if (checker.operands.size() <= height) break;
    ValType actual = *pop_raw(checker);
    ValType expected = expected_at(i);
    if (!value_type_matches(checker, actual, expected))
      report(checker, node,
             fmt::format("type mismatch: expected {}, found {}", type_text(checker, expected), type_text(checker, actual)),
             TYPE_MISMATCH);
  }
}

}  // namespace

Range checked_node_range(TSNode node) {
  // A null node gets an empty range, so findings without a node still carry a range.
  if (ts_node_is_null(node)) return Range{};
  return node_range(node);
}

void report(TypeChecker& checker, TSNode node, std::string message, std::string_view code) {
  DiagnosticRecord record;
  record.message = std::move(message);
  record.range = checked_node_range(node);
  record.code = code;
  record.severity = DiagnosticSeverity::Error;
  checker.diagnostics.push_back(std::move(record));
}

void push_frame(TypeChecker& checker, FrameKind kind, std::vector<ValType> params, std::vector<ValType> results,
                std::optional<std::string> label) {
  ControlFrame frame;
  // The height is taken before the params are pushed, so the params count as the new frame's own
  // operands.
  frame.height = checker.operands.size();
  checker.operands.insert(checker.operands.end(), params.begin(), params.end());
  frame.params = std::move(params);
  frame.results = std::move(results);
  frame.label = std::move(label);
  frame.unreachable = false;
  frame.kind = kind;
  checker.frames.push_back(std::move(frame));
}

// Checks the frame's results, reports any surplus, then replaces everything above the floor with
// the declared results. The enclosing frame therefore sees exactly the result types, even after a
// mismatch.
void pop_frame(TypeChecker& checker, TSNode node) {
  if (checker.frames.empty()) return;
  ControlFrame frame = std::move(checker.frames.back());
  checker.frames.pop_back();
  pop_operands_above(checker, frame.results, node, std::nullopt, frame.height, frame.unreachable);
  report_surplus(checker, frame.height, node);
  truncate_to(checker, frame.height);
  checker.operands.insert(checker.operands.end(), frame.results.begin(), frame.results.end());
}

// Closes the previous arm by checking its results, skipped when that arm ended unreachable. It
// then restarts at the floor with `entry` pushed and the frame reachable again.
void begin_arm(TypeChecker& checker, TSNode node, const std::vector<ValType>& entry) {
  if (checker.frames.empty()) return;
  std::size_t height = checker.frames.back().height;
  if (!checker.frames.back().unreachable) {
    std::vector<ValType> results = checker.frames.back().results;
    pop_operands_above(checker, results, node, std::nullopt, height, false);
    report_surplus(checker, height, node);
  }
  truncate_to(checker, height);
  checker.operands.insert(checker.operands.end(), entry.begin(), entry.end());
  checker.frames.back().unreachable = false;
}

void begin_else(TypeChecker& checker, TSNode node) {
  if (checker.frames.empty()) return;
  // The params are moved out and cleared, so a second `begin_else` on the same frame starts its
  // arm with no entry values.
  std::vector<ValType> params = std::move(checker.frames.back().params);
  checker.frames.back().params.clear();
  begin_arm(checker, node, params);
}

// Drops the frame's operands. Later pops at the floor then yield Unknown instead of underflowing.
void mark_unreachable(TypeChecker& checker) {
  if (checker.frames.empty()) return;
  truncate_to(checker, checker.frames.back().height);
  checker.frames.back().unreachable = true;
}

std::optional<ValType> pop_raw(TypeChecker& checker) {
  if (checker.operands.empty()) return std::nullopt;
  ValType top = checker.operands.back();
  checker.operands.pop_back();
  return top;
}

// Returns Unknown at the floor of an unreachable frame and nullopt at the floor of a reachable
// one. Only values above the floor are really popped.
std::optional<ValType> pop_operand(TypeChecker& checker) {
  if (checker.operands.size() <= innermost_height(checker)) {
    if (innermost_unreachable(checker)) return ValType(ValType::Unknown);
    return std::nullopt;
  }
  return pop_raw(checker);
}

void pop_expect(TypeChecker& checker, ValType expected, TSNode node) {
  std::optional<ValType> value = pop_operand(checker);
  if (!value) {
    report(checker, node, fmt::format("type mismatch: expected {} but stack was empty", type_text(checker, expected)),
           TYPE_MISMATCH);
  } else if (!value_type_matches(checker, *value, expected)) {
    report(checker, node,
           fmt::format("type mismatch: expected {}, found {}", type_text(checker, expected), type_text(checker, *value)),
           TYPE_MISMATCH);
  }
}

void pop_operands(TypeChecker& checker, const std::vector<ValType>& expected, TSNode node,
                  std::optional<std::string_view> name) {
  pop_operands_above(checker, expected, node, name, innermost_height(checker), innermost_unreachable(checker));
}

void pop_operands_above(TypeChecker& checker, const std::vector<ValType>& expected, TSNode node,
                        std::optional<std::string_view> name, std::size_t height, bool unreachable) {
  pop_expected_above(
      checker, expected.size(), [&](std::uint64_t i) { return expected[i]; }, node, name, height, unreachable);
}

void pop_repeated(TypeChecker& checker, ValType type, std::uint64_t count, TSNode node, std::string_view name) {
  pop_expected_above(
      checker, count, [&](std::uint64_t) { return type; }, node, name, innermost_height(checker),
      innermost_unreachable(checker));
}

// Depth 0 is the top. With height 2 and 4 operands, depth 1 reads index 2, and depth 2 gives
// nullopt because it would reach the frame's floor.
std::optional<ValType> peek_operand(const TypeChecker& checker, std::size_t depth) {
  std::size_t count = checker.operands.size();
  if (depth + innermost_height(checker) >= count) return std::nullopt;
  return checker.operands[count - 1 - depth];
}

void push_operand(TypeChecker& checker, ValType type) { checker.operands.push_back(type); }

// Depth 0 is the innermost frame. A branch to a loop carries the loop's params, since it re-enters
// at the start; any other frame's label carries its results.
std::optional<std::vector<ValType>> label_types(const TypeChecker& checker, std::size_t depth) {
  if (depth >= checker.frames.size()) return std::nullopt;
  const ControlFrame& frame = checker.frames[checker.frames.size() - 1 - depth];
  return frame.kind == FrameKind::Loop ? frame.params : frame.results;
}

std::optional<std::vector<ValType>> pop_label_types(TypeChecker& checker, std::size_t depth, TSNode node,
                                                    std::string_view name) {
  std::optional<std::vector<ValType>> types = label_types(checker, depth);
  if (!types) return std::nullopt;
  pop_operands(checker, *types, node, name);
  return types;
}

// The text is normalised with `identifier_key` first. The innermost frame with that label wins, so
// a shadowed outer label is never found.
std::optional<std::size_t> find_label(const TypeChecker& checker, std::string_view text) {
  std::string storage;
  text = identifier_key(text, storage);
  std::size_t depth = 0;
  for (auto it = checker.frames.rbegin(); it != checker.frames.rend(); ++it, ++depth)
    if (it->label && *it->label == text) return depth;
  return std::nullopt;
}

// With a type table, subtyping decides. Without one, Unknown matches anything. A pair involving an
// indexed type then matches only when both are references and a nullable value is not given where
// a non-nullable one is required. All other types go to `is_subtype` with an empty table.
bool value_type_matches(const TypeChecker& checker, ValType actual, ValType expected) {
  if (checker.types) return is_subtype(actual, expected, *checker.types);
  if (actual.kind == ValType::Unknown || expected.kind == ValType::Unknown) return true;
  if (actual.has_index() || expected.has_index())
    return actual.is_reference() && expected.is_reference() && (expected.nullable || !actual.nullable);
  static const SymbolTable no_types;
  return is_subtype(actual, expected, no_types);
}

// Unknown compares equal to every type, so unreachable code never yields an inequality.
bool value_type_equal(ValType a, ValType b) {
  if (a.kind == ValType::Unknown || b.kind == ValType::Unknown) return true;
  return a == b;
}

std::string type_text(const TypeChecker& checker, ValType type) {
  // The table, when present, lets indexed types be written by their definitions rather than the
  // plain form.
  return checker.types ? val_type_text(type, *checker.types) : val_type_to_string(type);
}

}  // namespace quarnel
