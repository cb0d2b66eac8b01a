// Definition, references, rename, folding ranges and document symbols. Each
// computes its answer inside the request frame, on the worker pool, with the
// ranges converted for the editor, and then logs or shows a message from the
// loop.

#include <fmt/format.h>

#include "features/definition.h"
#include "features/document_symbols.h"
#include "features/folding.h"
#include "features/references_core.h"
#include "features/rename.h"
#include "native/server/background.h"
#include "native/server/request_frame.h"
#include "native/server/request_handlers.h"

namespace quarnel {
namespace json = boost::json;
namespace asio = boost::asio;

namespace {

// The module range that limits a search: only a document of two or more
// modules is limited to the module at the position.
std::optional<Range> search_limit(const PositionView& view) {
  if (view.document.modules.size() < 2) return std::nullopt;
  return view.module->range;
}

json::value location_json(const std::string& uri, const lsp::Range& range) {
  return json::object{{"uri", uri}, {"range", lsp::to_json(range)}};
}

json::value document_symbol_json(const SymbolNode& node, RangeConverter& convert) {
  json::object symbol{{"name", node.name}};
  if (node.detail) symbol["detail"] = *node.detail;
  symbol["kind"] = static_cast<std::uint32_t>(node.kind);
  symbol["range"] = lsp::to_json(convert(node.range));
  symbol["selectionRange"] = lsp::to_json(convert(node.selection_range));
  if (node.children) {
    json::array children;
    for (const SymbolNode& child : *node.children) children.push_back(document_symbol_json(child, convert));
    symbol["children"] = std::move(children);
  }
  return symbol;
}

// The outcome of a rename, computed inside the frame.
struct RenameAnswer {
  RenameOutcome outcome = RenameOutcome::NoSymbol;
  json::value edit;  // the WorkspaceEdit, or null
};

json::value to_document_symbol(const std::vector<SymbolNode>& nodes, RangeConverter& convert) {
  json::array symbols;
  for (const SymbolNode& node : nodes) symbols.push_back(document_symbol_json(node, convert));
  return symbols;
}

}  // namespace

asio::awaitable<json::value> on_definition(Backend& backend, lsp::TextDocumentPositionParams params) {
  co_return co_await in_background(backend, [&] {
    return with_module_at(backend, params.uri, params.position, [](const PositionView& view) {
             std::optional<Range> range = find_definition(view.document.text, view.module->table,
                                                          view.document.tree, view.line, view.character,
                                                          search_limit(view));
             if (!range) return json::value(nullptr);
             return location_json(std::string(view.document.uri), RangeConverter(view.document.text)(*range));
           })
        .value_or(nullptr);
  });
}

asio::awaitable<json::value> on_references(Backend& backend, lsp::ReferenceParams params) {
  co_await backend.client.log_message(
      lsp::MessageType::Info,
      fmt::format("References requested at {}:{}", params.position.line, params.position.character));
  std::optional<json::array> answer = co_await in_background(backend, [&] {
    return with_module_at(backend, params.uri, params.position, [&](const PositionView& view) {
      std::vector<Location> locations =
          find_references(view.document.text, view.module->table, view.document.tree, view.line, view.character,
                          view.document.uri, params.include_declaration, search_limit(view));
      RangeConverter convert(view.document.text);
      json::array list;
      for (const Location& location : locations) list.push_back(location_json(location.uri, convert(location.range)));
      return list;
    });
  });
  if (!answer) {
    co_await backend.client.log_message(lsp::MessageType::Warning, std::string(NO_DOCUMENT_WARNING));
    co_return nullptr;
  }
  co_await backend.client.log_message(lsp::MessageType::Info, fmt::format("Found {} references", answer->size()));
  co_return std::move(*answer);
}

asio::awaitable<json::value> on_prepare_rename(Backend& backend, lsp::TextDocumentPositionParams params) {
  co_return co_await in_background(backend, [&] {
    return with_module_at(backend, params.uri, params.position, [](const PositionView& view) {
             std::optional<Range> range = prepare_rename_range(view.document.text, view.module->table,
                                                               view.document.tree, view.line, view.character);
             if (!range) return json::value(nullptr);
             return lsp::to_json(RangeConverter(view.document.text)(*range));
           })
        .value_or(nullptr);
  });
}

asio::awaitable<json::value> on_rename(Backend& backend, lsp::RenameParams params) {
  if (!params.new_name.starts_with('$')) {
    co_await backend.client.show_message(
        lsp::MessageType::Error, fmt::format("Invalid name '{}': symbols must start with '$'", params.new_name));
    co_return nullptr;
  }
  if (!is_identifier_token(params.new_name)) {
    co_await backend.client.show_message(
        lsp::MessageType::Error, fmt::format("Invalid name '{}': not a valid identifier", params.new_name));
    co_return nullptr;
  }
  co_await backend.client.log_message(lsp::MessageType::Info,
                                      fmt::format("Rename requested at {}:{} to {}", params.position.line,
                                                  params.position.character, params.new_name));
  std::optional<RenameAnswer> answer = co_await in_background(backend, [&] {
    return with_module_at(backend, params.uri, params.position, [&](const PositionView& view) {
      RenamePlan plan = plan_rename(view.document.text, view.module->table, view.document.tree, view.line,
                                    view.character, search_limit(view));
      RenameAnswer result{plan.outcome, nullptr};
      if (plan.outcome != RenameOutcome::Edits) return result;
      RangeConverter convert(view.document.text);
      json::array edits;
      for (const Range& range : plan.ranges)
        edits.push_back(json::object{{"range", lsp::to_json(convert(range))}, {"newText", params.new_name}});
      json::object changes;
      changes[view.document.uri] = std::move(edits);
      result.edit = json::object{{"changes", std::move(changes)}};
      return result;
    });
  });
  if (!answer) co_return nullptr;
  if (answer->outcome == RenameOutcome::NoSymbol) {
    co_await backend.client.show_message(lsp::MessageType::Warning, "No symbol found at position");
  } else if (answer->outcome == RenameOutcome::UnnamedSymbol) {
    co_await backend.client.show_message(lsp::MessageType::Error, "Cannot rename unnamed symbol");
  }
  co_return std::move(answer->edit);
}

asio::awaitable<json::value> on_folding_range(Backend& backend, lsp::TextDocumentParams params) {
  co_return co_await in_background(backend, [&] {
    return with_document(backend, params.uri, [](const DocumentView& document) {
             if (document.modules.empty() || !document.tree) return json::value(nullptr);
             json::array folds;
             for (const FoldingEntry& entry :
                  folding_ranges(document.modules.front().table, ts_tree_root_node(document.tree)))
               folds.push_back(json::object{{"startLine", entry.start_line},
                                            {"endLine", entry.end_line},
                                            {"kind", entry.is_comment ? "comment" : "region"}});
             return json::value(std::move(folds));
           })
        .value_or(nullptr);
  });
}

asio::awaitable<json::value> on_document_symbol(Backend& backend, lsp::TextDocumentParams params) {
  co_return co_await in_background(backend, [&] {
    return with_document(backend, params.uri, [](const DocumentView& document) {
             RangeConverter convert(document.text);
             return to_document_symbol(document_outline({document.modules.begin(), document.modules.end()}),
                                       convert);
           })
        .value_or(nullptr);
  });
}

}  // namespace quarnel
