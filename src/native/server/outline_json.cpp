#include "native/server/outline_json.h"

#include "native/lsp/json_text.h"

namespace quarnel {

namespace {

void append_symbol(std::string& out, const SymbolNode& node, RangeConverter& convert) {
  out.append(R"({"name":)");
  lsp::append_json_string(out, node.name);
  if (node.detail) {
    out.append(R"(,"detail":)");
    lsp::append_json_string(out, *node.detail);
  }
  out.append(R"(,"kind":)");
  lsp::append_json_number(out, static_cast<std::uint32_t>(node.kind));
  out.append(R"(,"range":)");
  lsp::append_json(out, convert(node.range));
  out.append(R"(,"selectionRange":)");
  lsp::append_json(out, convert(node.selection_range));
  if (node.children) {
    out.append(R"(,"children":)");
    out.push_back('[');
    for (std::size_t i = 0; i < node.children->size(); ++i) {
      if (i > 0) out.push_back(',');
      append_symbol(out, (*node.children)[i], convert);
    }
    out.push_back(']');
  }
  out.push_back('}');
}

std::size_t entry_count(const std::vector<SymbolNode>& nodes) {
  std::size_t count = nodes.size();
  for (const SymbolNode& node : nodes)
    if (node.children) count += entry_count(*node.children);
  return count;
}

}  // namespace

std::string document_symbols_json(const std::vector<SymbolNode>& nodes, RangeConverter& convert) {
  std::string out;
  // About 150 bytes per entry: the text grows once or not at all.
  out.reserve(entry_count(nodes) * 160 + 2);
  out.push_back('[');
  for (std::size_t i = 0; i < nodes.size(); ++i) {
    if (i > 0) out.push_back(',');
    append_symbol(out, nodes[i], convert);
  }
  out.push_back(']');
  return out;
}

}  // namespace quarnel
