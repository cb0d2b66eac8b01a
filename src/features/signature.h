#pragma once

// Signature help: the signature of the function, or of the function type,
// that the call around the cursor invokes, with the parameter being typed.

#include <tree_sitter/api.h>

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "features/call_info.h"
#include "features/request_context.h"
#include "parser/symbol_table.h"

namespace quarnel {

// A parameter, shown as its part of the signature's label: the byte offsets
// [label_start, label_end) of that label.
struct ParameterInformation {
  std::uint32_t label_start = 0;
  std::uint32_t label_end = 0;
  std::optional<std::string> documentation;  // plain text

  friend bool operator==(const ParameterInformation&, const ParameterInformation&) = default;
};

struct SignatureInformation {
  std::string label;
  std::optional<std::string> documentation;  // plain text
  std::vector<ParameterInformation> parameters;
  std::uint32_t active_parameter = 0;
};

// Always exactly one signature, the active one.
struct SignatureHelp {
  std::vector<SignatureInformation> signatures;
  std::uint32_t active_signature = 0;
  std::uint32_t active_parameter = 0;
};

// What a call's callee declares: the label, its parameters and its
// documentation.
struct CallSignature {
  std::string label;
  std::vector<ParameterInformation> parameters;
  std::optional<std::string> documentation;
};

// The signature of the callee in the module's symbol table; none when the
// callee names nothing (or a type that is not a function type).
std::optional<CallSignature> call_signature(const CallInfo& call, const SymbolTable& table);

SignatureHelp to_signature_help(std::string label, std::vector<ParameterInformation> parameters,
                                std::optional<std::string> documentation, std::uint32_t active_parameter);

// Signature help at the cursor: the call from the tree, else from the
// cursor's line, resolved in the module's table; none when there is no call
// or its callee is unknown.
std::optional<SignatureHelp> signature_help(const RequestContext& at);

}  // namespace quarnel
