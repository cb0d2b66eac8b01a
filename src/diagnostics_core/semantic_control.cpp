/*
 * Types control-flow, exception and reference instructions on a TypeChecker's operand stack.
 * check_instruction looks up an instruction's catalogue row and routes branches, returns, throws,
 * tail calls, select and reference conversions to their own handlers; everything else goes to
 * check_default, which pops the operands, runs extra checks on the globals, tables, arrays or
 * structs the instruction names, then pushes the results. Labels resolve against checker.frames,
 * where depth n picks frames[size - 1 - n] and frames.front() holds the function's results.
 * Findings are appended to checker.diagnostics in the order the checks run, and handlers that end
 * control flow call mark_unreachable after popping.
 */
#include "diagnostics_core/semantic_control.h"

#include <fmt/format.h>

#include <algorithm>
#include <initializer_list>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "diagnostics_core/arity.h"
#include "diagnostics_core/subtype.h"
#include "parser/fields.h"
#include "parser/functions.h"
#include "parser/literals.h"
#include "utils/node.h"
#include "utils/text.h"

namespace quarnel {

namespace {

using K = ValType::Kind;

// Diagnostic code shared by every operand and label type error in this file.
constexpr std::string_view TYPE_MISMATCH = "type-mismatch";

bool is_one_of(std::string_view m, std::initializer_list<std::string_view> words) {
  return std::find(words.begin(), words.end(), m) != words.end();
}

std::string_view trimmed(const TypingContext& ctx, TSNode node) { return trim(node_text(node, ctx.text)); }

// V128 counts as numeric, so an untyped select accepts vectors; references and the packed kinds I8
// and I16 do not.
bool is_numeric(ValType t) {
  return t.kind == K::I32 || t.kind == K::I64 || t.kind == K::F32 || t.kind == K::F64 || t.kind == K::V128;
}

// Pushes in list order, so the last type ends on top of the stack.
void push_all(TypeChecker& checker, const std::vector<ValType>& types) {
  for (ValType t : types) push_operand(checker, t);
}

// Pops a reference of any type; a value of another type is reported and
// taken for Unknown, as is an empty stack (reported) or unreachable code.
ValType pop_reference(TypeChecker& checker, TSNode node) {
  std::optional<ValType> value = pop_operand(checker);
  if (!value) {
    report(checker, node, "type mismatch: expected a reference but stack was empty", TYPE_MISMATCH);
    return K::Unknown;
  }
  // Unknown passes through unreported, so a value already taken as Unknown is not reported a
  // second time.
  if (!value->is_reference() && value->kind != K::Unknown) {
    report(checker, node, fmt::format("type mismatch: expected a reference, found {}", type_text(checker, *value)),
           TYPE_MISMATCH);
    return K::Unknown;
  }
  return *value;
}

// A finding with a fixed message and a code.
void report_fixed(TypeChecker& checker, TSNode node, std::string_view message, std::string_view code) {
  // The record is built here and appended directly, so the message is used exactly as given and
  // keeps its place in the order of findings.
  DiagnosticRecord record = new_diagnostic(message, checked_node_range(node));
  record.code = code;
  checker.diagnostics.push_back(std::move(record));
}

// ---- branches ---------------------------------------------------------

void check_br_table(TypeChecker& checker, const TypingContext& ctx, TSNode node, std::string_view m) {
  // The i32 index sits on top of the branched values, so it is popped before any label is looked
  // at.
  pop_expect(checker, K::I32, node);
  // Taken before any label is read: a numeric label n is valid only when n < open, so with 3
  // frames open, labels 0 to 2 are kept and 3 is reported as unknown-label.
  const std::size_t open = checker.frames.size();

  std::vector<std::size_t> depths;
  // A "$" name that find_label does not resolve, or text that is not an integer literal, is
  // dropped here without a report of its own.
  auto take = [&](TSNode child) {
    std::string_view text = trimmed(ctx, child);
    if (text.starts_with('$')) {
      if (auto d = find_label(checker, text)) depths.push_back(*d);
      return;
    }
    std::optional<std::uint64_t> n = parse_int_literal(text);
    if (!n) return;
    if (*n >= open) {
      report(checker, node, fmt::format("unknown label {}", *n), "unknown-label");
      return;
    }
    depths.push_back(static_cast<std::size_t>(*n));
  };
  auto is_label_kind = [](std::string_view kind) {
    return kind == "index" || kind == "identifier" || kind == "nat";
  };
  // Labels may be direct children or wrapped in an "op_" node. Both are read in source order, so
  // depths.back() is the last label written, the default target.
  for_each_child(node, [&](TSNode child) {
    std::string_view kind = node_kind(child);
    if (is_label_kind(kind)) {
      take(child);
    } else if (kind.starts_with("op_")) {
      for_each_child(child, [&](TSNode inner) {
        if (is_label_kind(node_kind(inner))) take(inner);
      });
    }
  });

  // When no label resolved, only the index has been popped and the instruction still ends
  // reachability below.
  if (!depths.empty()) {
    // Every target takes the operands the branch carries: the values on the
    // stack (Unknown below an unreachable point) must match each target's
    // types, and all targets carry as many values as the default one.
    std::optional<std::vector<ValType>> expected = label_types(checker, depths.back());
    // Each non-default target is compared in turn; the loop stops early when the default's types
    // are unknown.
    for (std::size_t i = 0; i + 1 < depths.size() && expected; ++i) {
      std::optional<std::vector<ValType>> types = label_types(checker, depths[i]);
      if (!types) continue;
      bool inconsistent = types->size() != expected->size();
      for (std::size_t k = 0; !inconsistent && k < types->size(); ++k) {
        // Peeks the carried values bottom-first: for target types (i32 f64), k = 0 peeks at depth
        // 1 for i32 and k = 1 at depth 0 for f64. A value that cannot be peeked does not count as
        // a mismatch.
        std::optional<ValType> carried = peek_operand(checker, types->size() - 1 - k);
        inconsistent = carried && !value_type_matches(checker, *carried, (*types)[k]);
      }
      if (inconsistent) {
        report_fixed(checker, node, "type mismatch: br_table targets have inconsistent types", TYPE_MISMATCH);
        // The operands are taken without comparing them again.
        pop_operands(checker, std::vector<ValType>(expected->size(), K::Unknown), node, m);
        mark_unreachable(checker);
        return;
      }
    }
    // All targets agree, so the operands are popped once, against the default target's types.
    pop_label_types(checker, depths.back(), node, m);
  }
  // A br_table never falls through, whatever the targets were.
  mark_unreachable(checker);
}

// ---- untyped select ---------------------------------------------------

void check_untyped_select(TypeChecker& checker, TSNode node) {
  constexpr std::string_view NEEDS_NUMERIC = "type mismatch: select without type annotation requires numeric operands";
  // Depth 0 is the i32 condition, so depths 2 and 1 are the first and second value operands.
  std::optional<ValType> a = peek_operand(checker, 2);
  std::optional<ValType> b = peek_operand(checker, 1);
  auto numeric_or_unknown = [](ValType t) { return is_numeric(t) || t.kind == K::Unknown; };
  ValType result = K::Unknown;
  // Without a first operand only the second is checked, and its type becomes the result.
  if (!a) {
    if (b && !numeric_or_unknown(*b)) report_fixed(checker, node, NEEDS_NUMERIC, TYPE_MISMATCH);
    result = b.value_or(K::Unknown);
  } else if (!b) {
    result = K::Unknown;
  } else if (numeric_or_unknown(*a) && numeric_or_unknown(*b)) {
    // An Unknown operand takes its partner's type: Unknown and i64 give i64, while i32 and f32 are
    // reported and give Unknown.
    result = a->kind == K::Unknown ? *b : *a;
    if (a->kind != K::Unknown && b->kind != K::Unknown && !value_type_equal(*a, *b)) {
      report(checker, node,
             fmt::format("type mismatch: select operands have different types ({} vs {})", val_type_debug(*a),
                         val_type_debug(*b)),
             TYPE_MISMATCH);
      result = K::Unknown;
    }
  } else {
    report_fixed(checker, node, NEEDS_NUMERIC, TYPE_MISMATCH);
    result = K::Unknown;
  }
  // The values were judged above, so they are popped as Unknown and only the i32 condition is
  // compared.
  pop_operands(checker, {K::Unknown, K::Unknown, K::I32}, node, "select");
  push_operand(checker, result);
}

// ---- cast branches ----------------------------------------------------

// rt1 without the values of rt2: non-null when rt2 holds null.
ValType cast_difference(ValType rt1, ValType rt2) { return rt1.with_nullable(rt1.nullable && !rt2.nullable); }

// With fewer than two written reference types the operand is still popped, but no label is
// resolved and nothing is pushed.
void check_cast_branch(TypeChecker& checker, const TypingContext& ctx, TSNode node, std::string_view m) {
  std::vector<ValType> written = written_ref_types(ctx, node, 1);
  if (written.size() < 2) {
    pop_expect(checker, K::Unknown, node);
    return;
  }
  const ValType rt1 = written[0];
  const ValType rt2 = written[1];
  // The cast target rt2 must be a subtype of the input type rt1; otherwise the operand is taken
  // without comparison and one mismatch is reported.
  const bool valid = is_subtype(rt2, rt1, ctx.table);
  // An operand is compared with rt1 only when the two types agree.
  pop_expect(checker, valid ? rt1 : ValType(K::Unknown), node);
  if (!valid) report_fixed(checker, node, "type mismatch", TYPE_MISMATCH);

  // br_on_cast branches with rt2 and falls through with the difference, and br_on_cast_fail does
  // the reverse. For rt1 = (ref null any), rt2 = (ref null eq), the difference is (ref any); with
  // rt2 = (ref eq) it stays (ref null any).
  const ValType branch = m == "br_on_cast" ? rt2 : cast_difference(rt1, rt2);
  const ValType fall_through = m == "br_on_cast" ? cast_difference(rt1, rt2) : rt2;
  if (std::optional<std::size_t> depth = resolve_branch_label(checker, ctx, node)) {
    if (std::optional<std::vector<ValType>> types = label_types(checker, *depth)) {
      // A label with no types has no slot for the cast value.
      if (types->empty()) {
        report_fixed(checker, node, "type mismatch", TYPE_MISMATCH);
      } else {
        if (valid && !value_type_matches(checker, branch, types->back()))
          report_fixed(checker, node, "type mismatch", TYPE_MISMATCH);
        // The label's last type takes the cast value; the values beneath are popped and pushed
        // back, so they are checked but stay for the fall-through.
        types->pop_back();
        pop_operands(checker, *types, node, m);
        push_all(checker, *types);
      }
    }
  }
  // The fall-through type replaces the consumed operand.
  push_operand(checker, fall_through);
}

// ---- default rule extra checks ------------------------------------------

void check_global_set(TypeChecker& checker, const TypingContext& ctx, TSNode node) {
  // A "$" name is looked up first; failing that, a decimal index selects table.globals[n], and an
  // index out of range is skipped without a report.
  std::optional<std::string_view> text = first_immediate(ctx, node);
  if (!text) return;
  const GlobalEntry* global = global_by_name(ctx.table, *text);
  if (!global) {
    std::optional<std::uint64_t> n = parse_decimal_u64(*text);
    if (n && *n < ctx.table.globals.size()) global = &ctx.table.globals[*n];
  }
  if (global && !global->is_mutable) report_fixed(checker, node, "global is immutable", "immutable-global");
}

void check_table_init(TypeChecker& checker, const TypingContext& ctx, TSNode node) {
  // With one immediate it names the segment; with two, the second does, as in table.init $t $e.
  // With none, the module's first elem segment is used.
  const TableEntry* table = table_of_leading_immediate(ctx, node);
  std::vector<std::string_view> immediates = collect_immediates(ctx, node);
  const ElemEntry* segment = nullptr;
  if (immediates.empty()) {
    if (!ctx.table.elems.empty()) segment = &ctx.table.elems.front();
  } else {
    // The segment's element type must be a subtype of the table's element type, or a mismatch is
    // reported.
    segment = elem_by_name_or_literal(ctx.table, immediates.size() == 1 ? immediates[0] : immediates[1]);
  }
  if (table && segment && !is_subtype(segment->element_type, table->element_type, ctx.table))
    report_fixed(checker, node, "type mismatch", TYPE_MISMATCH);
}

void check_table_copy(TypeChecker& checker, const TypingContext& ctx, TSNode node) {
  // The first immediate is the destination and the second the source. With fewer than two, nothing
  // is checked.
  std::vector<std::string_view> immediates = collect_immediates(ctx, node);
  if (immediates.size() < 2) return;
  const TableEntry* destination = table_by_name_or_literal(ctx.table, immediates[0]);
  const TableEntry* source = table_by_name_or_literal(ctx.table, immediates[1]);
  if (destination && source && !is_subtype(source->element_type, destination->element_type, ctx.table))
    report_fixed(checker, node, "type mismatch", TYPE_MISMATCH);
}

// Packed I8 and I16 elements count too, since data segments can fill packed arrays.
bool is_numeric_or_packed(ValType t) { return is_numeric(t) || t.kind == K::I8 || t.kind == K::I16; }

// A type whose values start out as its default: a number, a vector, or a
// reference that admits null.
bool is_defaultable(ValType t) { return !t.is_reference() || t.nullable; }

// Only instructions whose immediate names an array type are checked; any other immediate returns
// at once.
void check_array_access(TypeChecker& checker, const TypingContext& ctx, TSNode node, std::string_view m) {
  const TypeEntry* type = immediate_type_entry(ctx, node);
  const auto* array = type ? type->composite.as_array() : nullptr;
  if (!array) return;
  const bool writes = is_one_of(m, {"array.set", "array.fill", "array.copy", "array.init_data", "array.init_elem"});
  // A write to an immutable array is reported alone; the element checks below are skipped.
  if (writes && !array->is_mutable) {
    report_fixed(checker, node, "immutable array", "immutable-array");
    return;
  }
  std::vector<std::string_view> immediates = collect_immediates(ctx, node);
  if (m == "array.copy") {
    if (immediates.size() < 2) return;
    // For array.copy the second immediate is the source type, whose element must be a subtype of
    // the destination's element.
    const TypeEntry* source = type_by_name_or_literal(ctx.table, immediates[1]);
    const auto* source_array = source ? source->composite.as_array() : nullptr;
    if (source_array && !is_subtype(source_array->element, array->element, ctx.table))
      report_fixed(checker, node, "array types do not match", TYPE_MISMATCH);
  } else if (m == "array.init_data" || m == "array.new_data") {
    if (!is_numeric_or_packed(array->element) && array->element.kind != K::Unknown)
      report_fixed(checker, node, "array type is not numeric or vector", TYPE_MISMATCH);
  } else if (m == "array.init_elem" || m == "array.new_elem") {
    // Element segments can only fill reference elements; a non-reference element ends the check
    // before the segment is looked up.
    if (!array->element.is_reference() && array->element.kind != K::Unknown) {
      report_fixed(checker, node, "type mismatch: array type is not a reference type", TYPE_MISMATCH);
      return;
    }
    if (immediates.size() < 2) return;
    const ElemEntry* segment = elem_by_name_or_literal(ctx.table, immediates[1]);
    if (segment && !is_subtype(segment->element_type, array->element, ctx.table))
      report_fixed(checker, node, "type mismatch", TYPE_MISMATCH);
  } else if (m == "array.new_default" && !is_defaultable(array->element)) {
    report(checker, node,
           fmt::format("array.new_default requires a defaultable element type, not {}",
                       val_type_text(array->element, ctx.table)),
           TYPE_MISMATCH);
  }
}

// Fields are scanned by position and only the first non-defaultable one is reported, for example
// "field 1 has type (ref $t)".
void check_struct_new_default(TypeChecker& checker, const TypingContext& ctx, TSNode node) {
  const TypeEntry* type = immediate_type_entry(ctx, node);
  const auto* fields = type ? type->composite.as_struct() : nullptr;
  if (!fields) return;
  for (std::size_t i = 0; i < fields->fields.size(); ++i) {
    if (is_defaultable(fields->fields[i].value_type)) continue;
    report(checker, node,
           fmt::format("struct.new_default requires defaultable fields, but field {} has type {}", i,
                       val_type_text(fields->fields[i].value_type, ctx.table)),
           TYPE_MISMATCH);
    return;
  }
}

// The default rule: the instruction's operands popped, its results pushed,
// with the checks of what it names between the two. `facts` is its row,
// null for a word the catalogue does not list.
void check_default(TypeChecker& checker, const TypingContext& ctx, TSNode node, const InstructionFacts* facts,
                   std::string_view m) {
  // A Plain row whose results are not "*" has types fixed by the row. Its operands are either
  // fixed too or derived from the node's immediates.
  if (facts && facts->opcode == Opcode::Plain && facts->types.results != "*") {
    // Its types follow from its row (i32.add, f64.const, i8x16.shuffle).
    const FixedTypes& fixed = fixed_types(*facts);
    if (fixed.operands) {
      if (!fixed.operands->empty()) pop_operands(checker, *fixed.operands, node, m);
    } else {
      std::vector<ValType> operands = instruction_operands(ctx, node, *facts);
      if (!operands.empty()) pop_operands(checker, operands, node, m);
    }
    push_all(checker, fixed.pushed);
    return;
  }
  // A word missing from the catalogue is treated as Plain and typed from its mnemonic alone.
  const Opcode opcode = facts ? facts->opcode : Opcode::Plain;
  if (opcode == Opcode::ArrayNewFixed) {
    // The length immediate may be of any size: its operands are not listed.
    pop_repeated(checker, array_element_operand(ctx, node), fixed_length_immediate(ctx, node), node, m);
  } else {
    // Each row-derived operand list is popped as one list, so its mismatches are reported against
    // this mnemonic.
    std::vector<ValType> operands = facts ? instruction_operands(ctx, node, *facts) : instruction_operands(ctx, node, m);
    if (!operands.empty()) pop_operands(checker, operands, node, m);
  }

  // A function whose signature is still being typed may return anything.
  if (opcode == Opcode::Call) {
    const std::optional<std::string_view> callee = first_immediate(ctx, node);
    const FunctionEntry* f = callee ? lookup_function(ctx.table, *callee) : nullptr;
    // The callee's operands are already popped; the results are not pushed, and the code after it
    // is treated as unreachable.
    if (f && f->open_signature) {
      mark_unreachable(checker);
      return;
    }
  }
  // These checks run after the pops, so their findings come after any operand findings.
  if (opcode == Opcode::GlobalSet)
    check_global_set(checker, ctx, node);
  else if (opcode == Opcode::TableInit)
    check_table_init(checker, ctx, node);
  else if (opcode == Opcode::TableCopy)
    check_table_copy(checker, ctx, node);
  else if (m.starts_with("array."))
    check_array_access(checker, ctx, node, m);
  else if (opcode == Opcode::StructNewDefault)
    check_struct_new_default(checker, ctx, node);

  // The derived results are padded with Unknown up to the row's result count, or to simd_arity's
  // second value for an unlisted word. A row counting 2 results with only i32 derived pushes i32
  // and then Unknown.
  std::vector<ValType> results = facts ? result_types(ctx, node, *facts) : result_types(ctx, node, m);
  std::size_t n = 0;
  if (facts)
    n = facts->counts.results;
  else if (auto simd = simd_arity(m))
    n = simd->second;
  if (results.size() < n) results.resize(n, ValType(K::Unknown));
  push_all(checker, results);
}

// ---- tail calls ---------------------------------------------------------

// ---- labels ---------------------------------------------------------------

// A catch clause's label: a "$" name, or a number counted from the frame
// that encloses the try_table. A number naming no open frame is reported.
std::optional<std::size_t> catch_label_depth(TypeChecker& checker, TSNode node, std::string_view text) {
  if (text.starts_with('$')) return find_label(checker, text);
  std::optional<std::uint64_t> n = parse_decimal_u64(text);
  if (!n) return std::nullopt;
  // The innermost frame is the try_table's own, so a number counts from the frame below it: with 4
  // frames open, label 2 becomes depth 3, while 3 or more is reported.
  if (checker.frames.empty() || *n >= checker.frames.size() - 1) {
    report(checker, node, fmt::format("unknown label {}", *n), "unknown-label");
    return std::nullopt;
  }
  return static_cast<std::size_t>(*n) + 1;
}

}  // namespace

// An unknown mnemonic has no row and is never taken to end reachability.
bool ends_reachability(std::string_view m) {
  const InstructionFacts* facts = find_instruction(m);
  return facts && facts->has(ENDS_REACHABILITY);
}

// Unlike br_table's labels, this reads only the first immediate. An unresolved "$" name or a
// non-integer text yields nullopt without a report; a number must be below frames.size().
std::optional<std::size_t> resolve_branch_label(TypeChecker& checker, const TypingContext& ctx, TSNode node) {
  std::optional<std::string_view> text = first_immediate(ctx, node);
  if (!text) return std::nullopt;
  if (text->starts_with('$')) return find_label(checker, *text);
  std::optional<std::uint64_t> n = parse_int_literal(*text);
  if (!n) return std::nullopt;
  if (*n >= checker.frames.size()) {
    report(checker, node, fmt::format("unknown label {}", *n), "unknown-label");
    return std::nullopt;
  }
  return static_cast<std::size_t>(*n);
}

// Empty lists print "(none)"; otherwise types are comma-joined in parentheses, as "(i32, f64)".
std::string format_type_list(const std::vector<ValType>& types, const SymbolTable& table) {
  if (types.empty()) return "(none)";
  std::string text = "(";
  for (std::size_t i = 0; i < types.size(); ++i) {
    if (i > 0) text += ", ";
    text += val_type_text(types[i], table);
  }
  text += ")";
  return text;
}

// Returns the finding instead of recording it, so the caller decides where it goes.
std::optional<DiagnosticRecord> check_tail_call_results(const TypingContext& ctx, TSNode node, std::string_view m) {
  const FunctionEntry* function = enclosing_function(ctx, node);
  if (!function) return std::nullopt;
  std::vector<ValType> callee;
  if (m == "return_call")
    callee = call_result_types(ctx, node);
  else if (m == "return_call_ref")
    callee = call_ref_result_types(ctx, node);
  else if (m == "return_call_indirect")
    callee = call_indirect_result_types(ctx, node);
  else
    return std::nullopt;
  // A callee whose result types are not all known is not compared.
  if (std::any_of(callee.begin(), callee.end(), [](ValType t) { return t.kind == K::Unknown; })) return std::nullopt;

  const std::vector<ValType>& enclosing = function->results;
  std::optional<std::string_view> immediate = first_immediate(ctx, node);
  // The counts must agree, and each callee result must be a subtype of the enclosing result at the
  // same position.
  bool matches = callee.size() == enclosing.size();
  for (std::size_t i = 0; matches && i < callee.size(); ++i) matches = is_subtype(callee[i], enclosing[i], ctx.table);
  if (matches) return std::nullopt;

  // The message names the call with its first immediate, as "'return_call $f' returns (i64) but
  // enclosing function returns (i32)".
  std::string call = immediate ? fmt::format("{} {}", m, *immediate) : std::string(m);
  DiagnosticRecord record;
  record.message = fmt::format("type mismatch: '{}' returns {} but enclosing function returns {}", call,
                               format_type_list(callee, ctx.table), format_type_list(enclosing, ctx.table));
  record.range = checked_node_range(node);
  record.code = TYPE_MISMATCH;
  return record;
}

void check_catch_clause(TypeChecker& checker, const TypingContext& ctx, TSNode node) {
  std::optional<std::string_view> word;
  std::vector<std::string_view> immediates;
  // Index and identifier children are kept in source order; only the first catch keyword counts.
  for_each_child(node, [&](TSNode child) {
    std::string_view kind = node_kind(child);
    if (kind == "index" || kind == "identifier") {
      immediates.push_back(trimmed(ctx, child));
    } else if (!word && is_one_of(kind, {"catch", "catch_ref", "catch_all", "catch_all_ref"})) {
      word = kind;
    }
  });
  if (!word) return;

  std::vector<ValType> carried;
  std::optional<std::string_view> label;
  // For catch and catch_ref the first immediate is the tag and the second the label; catch_ref
  // adds a non-null exnref after the tag's parameters.
  if (*word == "catch" || *word == "catch_ref") {
    if (immediates.empty()) return;
    const TagEntry* tag = tag_by_name_or_literal(ctx.table, immediates[0]);
    if (!tag) return;
    carried = tag->params;
    if (*word == "catch_ref") carried.push_back(ValType::abstract(K::Exnref, false));
    if (immediates.size() < 2) return;
    label = immediates[1];
  } else {
    // catch_all carries nothing, catch_all_ref one non-null exnref, and the first immediate is the
    // label.
    if (*word == "catch_all_ref") carried.push_back(ValType::abstract(K::Exnref, false));
    if (immediates.empty()) return;
    label = immediates[0];
  }

  std::optional<std::size_t> depth = catch_label_depth(checker, node, *label);
  if (!depth) return;
  std::optional<std::vector<ValType>> types = label_types(checker, *depth);
  if (!types) return;
  // The label must take exactly the carried values, each a subtype of the label's type at that
  // position.
  bool mismatch = types->size() != carried.size();
  for (std::size_t i = 0; !mismatch && i < carried.size(); ++i)
    mismatch = !is_subtype(carried[i], (*types)[i], ctx.table);
  if (mismatch) report_fixed(checker, node, "type mismatch", TYPE_MISMATCH);
}

void begin_legacy_catch(TypeChecker& checker, const TypingContext& ctx, TSNode token) {
  // Marking the innermost frame as Catch is what lets a later rethrow accept this label.
  if (!checker.frames.empty()) checker.frames.back().kind = FrameKind::Catch;
  // A catch_all arm starts with no values on the stack.
  if (node_kind(token) == "catch_all") {
    begin_arm(checker, token, {});
    return;
  }
  // "catch" is followed by the tag; an arm whose tag is not found is not typed.
  TSNode tag_node = ts_node_next_named_sibling(token);
  const TagEntry* tag = !ts_node_is_null(tag_node) && node_kind(tag_node) == "index"
                            ? tag_by_name_or_literal(ctx.table, trimmed(ctx, tag_node))
                            : nullptr;
  begin_arm(checker, token, tag ? tag->params : std::vector<ValType>{});
  if (!tag) mark_unreachable(checker);
}

void check_instruction(TypeChecker& checker, const TypingContext& ctx, TSNode node, std::string_view m) {
  const InstructionFacts* facts = find_instruction(m);
  // A word missing from the catalogue is still typed by check_default, from its mnemonic alone.
  if (!facts) {
    check_default(checker, ctx, node, nullptr, m);
    return;
  }
  switch (facts->opcode) {
    case Opcode::ReturnCall:
    case Opcode::ReturnCallRef:
    case Opcode::ReturnCallIndirect: {
      std::vector<ValType> operands = instruction_operands(ctx, node, *facts);
      // The callee's operands are popped before its results are compared with the enclosing
      // function's.
      if (!operands.empty()) pop_operands(checker, operands, node, m);
      if (std::optional<DiagnosticRecord> finding = check_tail_call_results(ctx, node, m))
        checker.diagnostics.push_back(std::move(*finding));
      mark_unreachable(checker);
      return;
    }
    case Opcode::Br:
      if (auto d = resolve_branch_label(checker, ctx, node)) pop_label_types(checker, *d, node, m);
      mark_unreachable(checker);
      return;
    case Opcode::BrIf:
      // The i32 condition is popped first; the label's values are then popped and pushed back,
      // since they remain on the stack when the branch is not taken.
      pop_expect(checker, K::I32, node);
      if (auto d = resolve_branch_label(checker, ctx, node)) {
        if (auto types = pop_label_types(checker, *d, node, m)) push_all(checker, *types);
      }
      return;
    case Opcode::BrOnNull: {
      ValType r = pop_reference(checker, node);
      if (auto d = resolve_branch_label(checker, ctx, node)) {
        if (auto types = pop_label_types(checker, *d, node, m)) push_all(checker, *types);
      }
      // On fall-through the reference is known to be non-null.
      push_operand(checker, r.with_nullable(false));
      return;
    }
    case Opcode::BrOnNonNull: {
      // The reference travels only on the branch, so it is not pushed back for the fall-through.
      ValType r = pop_reference(checker, node);
      if (auto d = resolve_branch_label(checker, ctx, node)) {
        std::optional<std::vector<ValType>> types = label_types(checker, *d);
        if (types && types->empty()) {
          report_fixed(checker, node, "type mismatch", TYPE_MISMATCH);
        } else if (types) {
          // The non-null reference must match the label's last type; the values beneath are popped
          // and restored as for br_if.
          if (!value_type_matches(checker, r.with_nullable(false), types->back()))
            report(checker, node,
                   fmt::format("type mismatch: expected {}, found {}", type_text(checker, types->back()),
                               type_text(checker, r.with_nullable(false))),
                   TYPE_MISMATCH);
          types->pop_back();
          pop_operands(checker, *types, node, m);
          push_all(checker, *types);
        }
      }
      return;
    }
    case Opcode::BrOnCast:
    case Opcode::BrOnCastFail:
      check_cast_branch(checker, ctx, node, m);
      return;
    case Opcode::BrTable:
      check_br_table(checker, ctx, node, m);
      return;
    case Opcode::Rethrow: {
      // Rethrows the exception a legacy try's catch arm caught.
      std::optional<std::size_t> depth = resolve_branch_label(checker, ctx, node);
      // The label's frame, counted from the innermost, must be a legacy catch arm, as marked by
      // begin_legacy_catch.
      if (depth && checker.frames[checker.frames.size() - 1 - *depth].kind != FrameKind::Catch)
        report_fixed(checker, node, "invalid rethrow label", "unknown-label");
      mark_unreachable(checker);
      return;
    }
    case Opcode::Return:
      if (!checker.frames.empty()) {
        // frames.front() is the function's own frame, so its results are what return takes. With
        // no frames, nothing is popped.
        std::vector<ValType> results = checker.frames.front().results;
        pop_operands(checker, results, node, "return");
      }
      mark_unreachable(checker);
      return;
    case Opcode::Throw:
    case Opcode::ThrowRef: {
      std::vector<ValType> operands = instruction_operands(ctx, node, *facts);
      if (!operands.empty()) pop_operands(checker, operands, node, m);
      mark_unreachable(checker);
      return;
    }
    case Opcode::Unreachable:
      mark_unreachable(checker);
      return;
    case Opcode::Select: {
      std::optional<std::vector<ValType>> annotation = select_annotation_types(ctx, node);
      if (!annotation) {
        check_untyped_select(checker, node);
        return;
      }
      // An annotated select with a result count other than 1 is reported, then still typed by
      // check_default through its row.
      if (annotation->size() != 1)
        report(checker, node,
               fmt::format("invalid result arity: select takes 1 result type, not {}", annotation->size()),
               TYPE_MISMATCH);
      break;
    }
    case Opcode::RefAsNonNull:
      push_operand(checker, pop_reference(checker, node).with_nullable(false));
      return;
    case Opcode::RefIsNull:
      pop_reference(checker, node);
      push_operand(checker, K::I32);
      return;
    case Opcode::AnyConvertExtern:
    case Opcode::ExternConvertAny: {
      // The conversion keeps the operand's nullability.
      const bool to_any = facts->opcode == Opcode::AnyConvertExtern;
      // Peeked before the pop so the result can keep the operand's nullability. A missing or
      // non-reference operand gives Unknown.
      std::optional<ValType> operand = peek_operand(checker, 0);
      pop_expect(checker, to_any ? K::Externref : K::Anyref, node);
      ValType result = K::Unknown;
      if (operand && operand->is_reference())
        result = ValType::abstract(to_any ? K::Anyref : K::Externref, operand->nullable);
      push_operand(checker, result);
      return;
    }
    default:
      break;
  }
  check_default(checker, ctx, node, facts, m);
}

}  // namespace quarnel
