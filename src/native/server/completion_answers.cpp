/*
 * Turns completion entries and signature help into the protocol's JSON answers with Boost.JSON.
 * Optional fields are written only when set, and kind and insert format only when not Unset. Edit
 * ranges go through the caller's RangeConverter, and parameter label offsets are recounted in
 * UTF-16 code units.
 */
#include "native/server/completion_answers.h"

#include <boost/json/array.hpp>
#include <boost/json/object.hpp>

namespace quarnel {
namespace json = boost::json;

json::value completion_item_to_json(const CompletionEntry& item, RangeConverter& convert) {
  json::object out;
  out["label"] = item.label;
  // The enum goes out as its integer value; Unset leaves the key out entirely.
  if (item.kind != CompletionKind::Unset) out["kind"] = static_cast<int>(item.kind);
  if (item.detail) out["detail"] = *item.detail;
  if (item.documentation) out["documentation"] = *item.documentation;
  if (item.insert_text) out["insertText"] = *item.insert_text;
  if (item.insert_format != InsertFormat::Unset) out["insertTextFormat"] = static_cast<int>(item.insert_format);
  if (item.filter_text) out["filterText"] = *item.filter_text;
  if (item.text_edit) {
    // The range is converted before lsp::to_json, so the edit carries the editor's position units
    // rather than the server's.
    out["textEdit"] = json::object{{"range", lsp::to_json(convert(item.text_edit->range))},
                                   {"newText", item.text_edit->new_text}};
  }
  return out;
}

json::value completion_items_to_json(const std::vector<CompletionEntry>& items, RangeConverter& convert) {
  json::array out;
  // One slot per entry; the output keeps the input order.
  out.reserve(items.size());
  for (const CompletionEntry& item : items) out.push_back(completion_item_to_json(item, convert));
  return out;
}

json::value signature_help_to_json(const SignatureHelp& help) {
  json::array signatures;
  for (const SignatureInformation& signature : help.signatures) {
    json::array parameters;
    for (const ParameterInformation& parameter : signature.parameters) {
      // The protocol counts the label's offsets in UTF-16 code units.
      const std::string_view label = signature.label;
      // Each offset is recounted by measuring the label's prefix up to it. For a label starting
      // "é, x", a parameter starting at byte 4 becomes 3 UTF-16 units.
      json::object p{{"label", json::array{utf16_length(label.substr(0, parameter.label_start)),
                                           utf16_length(label.substr(0, parameter.label_end))}}};
      if (parameter.documentation) p["documentation"] = *parameter.documentation;
      parameters.push_back(std::move(p));
    }
    json::object s{{"label", signature.label}};
    if (signature.documentation) s["documentation"] = *signature.documentation;
    s["parameters"] = std::move(parameters);
    // Each signature carries its own active parameter, besides the top-level one taken from help.
    s["activeParameter"] = signature.active_parameter;
    signatures.push_back(std::move(s));
  }
  return json::object{{"signatures", std::move(signatures)},
                      {"activeSignature", help.active_signature},
                      {"activeParameter", help.active_parameter}};
}

}  // namespace quarnel
