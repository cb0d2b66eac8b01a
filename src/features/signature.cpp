/*
 * Builds signature help for the call around the cursor. signature_help first looks for the call in
 * the syntax tree and falls back to the cursor's line. call_signature then chooses by call kind. A
 * plain call resolves a function in the table, and function_signature_text labels it. Every other
 * kind resolves a function type and builds a label whose parameter parts are kept as byte spans,
 * with the funcref operand last. to_signature_help wraps the result as one signature whose active
 * argument is capped at the parameter count.
 */
#include "features/signature.h"

#include <fmt/format.h>

#include <algorithm>

#include "parser/literals.h"
#include "parser/value_type.h"

namespace quarnel {
namespace {

// An empty list is written "none", so a type with no results shows "(result none)".
std::string joined_or_none(const std::vector<ValType>& types) {
  if (types.empty()) return "none";
  return fmt::format("{}", fmt::join(types, " "));
}

// A parameter shown as the part [begin, end) (bytes) of a signature label.
ParameterInformation parameter_at(TextSpan span, std::optional<std::string> documentation) {
  // The offsets are narrowed to the 32-bit fields of ParameterInformation.
  return ParameterInformation{static_cast<std::uint32_t>(span.begin), static_cast<std::uint32_t>(span.end),
                              std::move(documentation)};
}

// A "$" name is looked up by name; anything else must be a decimal position
// below `count`.
template <typename Entry, typename ByName>
const Entry* entry_by_callee(const std::vector<Entry>& entries, std::string_view callee, ByName by_name) {
  // A callee starting with "$" goes to `by_name`. Anything else must parse as a decimal below the
  // entry count: with three entries "2" picks entries[2], while "3", or text that does not parse,
  // gives null.
  if (callee.starts_with('$')) return by_name(callee);
  std::optional<std::uint64_t> position = parse_decimal_u64(callee);
  if (!position || *position >= entries.size()) return nullptr;
  return &entries[*position];
}

std::optional<CallSignature> typed_call_signature(const CallInfo& call, const SymbolTable& table) {
  const TypeEntry* type = entry_by_callee(table.types, call.callee,
                                          [&](std::string_view name) { return type_by_name(table, name); });
  if (!type) return std::nullopt;
  const CompositeType::Func* func = type->composite.as_func();
  if (!func) return std::nullopt;

  // An unnamed type is shown by its index; type index 3 appears as "3".
  std::string name = type->name ? *type->name : std::to_string(type->index);
  std::string_view instruction = call.kind == CallKind::ReturnCallRef ? "return_call_ref" : "call_ref";
  // Each parameter is its type in the "(param ...)" group, the function
  // reference the "funcref" at the end.
  std::string label = fmt::format("({} {}) (param ", instruction, name);
  std::vector<TextSpan> spans;
  // Each span covers only the type's text, not the blank before it. With params i32 i64, the
  // prefix "(call_ref $t) (param " is 21 bytes, so the spans are [21,24) and [25,28).
  for (std::size_t j = 0; j < func->params.size(); ++j) {
    if (j > 0) label.push_back(' ');
    const std::size_t begin = label.size();
    label += val_type_to_string(func->params[j]);
    spans.push_back(TextSpan{begin, label.size()});
  }
  // A type without parameters is written "(param none)" and gets no span, so funcref is its only
  // parameter.
  if (func->params.empty()) label += "none";
  label += fmt::format(") (result {}) + ", joined_or_none(func->results));
  constexpr std::string_view FUNCREF = "funcref";
  // The span is taken from the label's size before "funcref" is appended, so it covers exactly
  // that word.
  const TextSpan funcref{label.size(), label.size() + FUNCREF.size()};
  label += FUNCREF;

  CallSignature signature;
  // Parameters keep type order, and the function reference goes last, as the documentation says
  // the last argument must be.
  for (TextSpan span : spans) signature.parameters.push_back(parameter_at(span, std::nullopt));
  signature.parameters.push_back(parameter_at(funcref, "Function reference to call"));
  signature.label = std::move(label);
  signature.documentation = fmt::format(
      "Indirect call via typed function reference. The last argument must be a function reference of type {}.",
      name);
  return signature;
}

std::optional<CallSignature> function_call_signature(const CallInfo& call, const SymbolTable& table) {
  const FunctionEntry* function = entry_by_callee(
      table.functions, call.callee, [&](std::string_view name) { return function_by_name(table, name); });
  if (!function) return std::nullopt;
  CallSignature signature;
  std::vector<TextSpan> spans;
  // `spans` receives the parameters' byte ranges within the returned label.
  signature.label = function_signature_text(*function, spans);
  for (TextSpan span : spans) signature.parameters.push_back(parameter_at(span, std::nullopt));
  signature.documentation = function->doc;
  return signature;
}

}  // namespace

std::optional<CallSignature> call_signature(const CallInfo& call, const SymbolTable& table) {
  // Only CallKind::Call resolves a function; every other kind is handled as a typed reference call
  // whose callee names a type.
  if (call.kind == CallKind::Call) return function_call_signature(call, table);
  return typed_call_signature(call, table);
}

SignatureHelp to_signature_help(std::string label, std::vector<ParameterInformation> parameters,
                                std::optional<std::string> documentation, std::uint32_t active_parameter) {
  SignatureHelp help;
  help.signatures.push_back(
      SignatureInformation{std::move(label), std::move(documentation), std::move(parameters), active_parameter});
  help.active_parameter = active_parameter;
  return help;
}

std::optional<SignatureHelp> signature_help(const RequestContext& at) {
  // The line scan at the cursor's line and column is the fallback used only when the tree yields
  // no call.
  std::optional<CallInfo> call = call_info_from_tree(at.tree, at.text, at.cursor.offset);
  if (!call) call = call_info_from_line(at.text, at.cursor.line, at.cursor.column);
  if (!call) return std::nullopt;
  std::optional<CallSignature> signature = call_signature(*call, at.table());
  if (!signature) return std::nullopt;
  // With two parameters and the cursor at argument 5, the active parameter becomes 2, one past the
  // last parameter index.
  auto active = static_cast<std::uint32_t>(
      std::min<std::size_t>(signature->parameters.size(), call->active_argument));
  return to_signature_help(std::move(signature->label), std::move(signature->parameters),
                           std::move(signature->documentation), active);
}

}  // namespace quarnel
