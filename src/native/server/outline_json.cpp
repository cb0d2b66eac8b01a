#include "native/server/outline_json.h"

#include <optional>
#include <string_view>

#include "native/lsp/json_text.h"
#include "native/lsp/text_buffers.h"

namespace quarnel {

namespace {

// About 150 bytes per entry: the text grows once or not at all.
constexpr std::size_t BYTES_PER_ENTRY = 160;

// An entry's members up to its children, without the closing brace.
void append_entry(std::string& out, std::string_view name, std::optional<std::string_view> detail, OutlineKind kind,
                  const Range& range, const Range& selection_range, RangeConverter& convert) {
  out.append(R"({"name":)");
  lsp::append_json_string(out, name);
  if (detail) {
    out.append(R"(,"detail":)");
    lsp::append_json_string(out, *detail);
  }
  out.append(R"(,"kind":)");
  lsp::append_json_number(out, static_cast<std::uint32_t>(kind));
  out.append(R"(,"range":)");
  lsp::append_json(out, convert(range));
  out.append(R"(,"selectionRange":)");
  lsp::append_json(out, convert(selection_range));
}

void append_symbol(std::string& out, const SymbolNode& node, RangeConverter& convert) {
  std::optional<std::string_view> detail;
  if (node.detail) detail = *node.detail;
  append_entry(out, node.name, detail, node.kind, node.range, node.selection_range, convert);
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
  out.reserve(entry_count(nodes) * BYTES_PER_ENTRY + 2);
  out.push_back('[');
  for (std::size_t i = 0; i < nodes.size(); ++i) {
    if (i > 0) out.push_back(',');
    append_symbol(out, nodes[i], convert);
  }
  out.push_back(']');
  return out;
}

std::string document_outline_json(const RequestContext& document, RangeConverter& convert) {
  // Written into the memory of an earlier long message when there is one.
  std::string out = lsp::take_text_buffer();
  out.reserve(document_symbol_count(document) * BYTES_PER_ENTRY + 2);
  out.push_back('[');
  std::vector<std::size_t> open;  // the children still to come of each entry written up to its children
  bool first = true;              // no entry yet in the innermost list
  visit_document_symbols(document, [&](const OutlineEntry& e) {
    if (!first) out.push_back(',');
    first = false;
    append_entry(out, e.name, e.detail, e.kind, e.range, e.selection_range, convert);
    if (e.children > 0) {
      out.append(R"(,"children":[)");
      open.push_back(e.children);
      first = true;
      return;
    }
    out.push_back('}');
    // An entry that ends its parent's children ends the parent.
    while (!open.empty() && --open.back() == 0) {
      open.pop_back();
      out.append("]}");
    }
  });
  out.push_back(']');
  return out;
}

}  // namespace quarnel
