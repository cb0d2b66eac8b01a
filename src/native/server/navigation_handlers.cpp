// Definition, references, rename, folding ranges and document symbols. Each
// computes its answer inside the request frame, on the pool for requests,
// with the ranges converted for the editor, and then logs or shows a message
// from the loop.

#include <fmt/format.h>

#include "features/definition.h"
#include "features/document_symbols.h"
#include "features/folding.h"
#include "features/references_core.h"
#include "features/rename.h"
#include "native/server/background.h"
#include "native/server/outline_json.h"
#include "native/server/request_frame.h"
#include "native/server/request_handlers.h"
#include "wast/lexer.h"

namespace quarnel {
namespace json = boost::json;
namespace asio = boost::asio;

namespace {

// True when a new name is one identifier token of the text format: "$" and
// identifier characters ("$count", "$a.b/c"), or "$" and a non-empty quoted
// name ("$\"my name\""). Any other text would break the document at every
// place the rename writes it.
bool is_identifier_token(std::string_view new_name) {
  // The name is lexed as a whole. The first token must be an Id that starts at offset 0 and covers
  // every byte, and the second must be Eof. For example, "$a b" lexes an Id of length 2, not 4, so
  // it is refused.
  wast::Lexer lexer = wast::make_lexer(new_name);
  wast::Token token;
  wast::LexError error;
  if (!wast::next_token(lexer, token, error) || token.kind != wast::TokenKind::Id || token.offset != 0 ||
      token.length != new_name.size())
    return false;
  // A lex error on this second call also refuses the name, because next_token then returns false.
  return wast::next_token(lexer, token, error) && token.kind == wast::TokenKind::Eof;
}

// An LSP Location: the document's uri with a range already converted to editor positions.
json::value location_json(const std::string& uri, const lsp::Range& range) {
  return json::object{{"uri", uri}, {"range", lsp::to_json(range)}};
}

// A rename that renames nothing answers an error that says why: a null
// answer would look to the editor like a rename made.
constexpr std::string_view NOTHING_TO_RENAME = "no symbol to rename here";
constexpr std::string_view UNNAMED_SYMBOL = "Cannot rename unnamed symbol";

// The editor shows the error's reason, where a null answer would count as success.
lsp::Answer rename_refused(std::string reason) {
  return lsp::Answer::failure(lsp::ErrorCode::RequestFailed, std::move(reason));
}

// The outcome of a rename, computed inside the frame.
struct RenameAnswer {
  RenameOutcome outcome = RenameOutcome::NoSymbol;
  json::value edit;  // the WorkspaceEdit, or null
};

}  // namespace

asio::awaitable<json::value> on_definition(Backend& backend, lsp::TextDocumentPositionParams params) {
  co_return co_await in_request_pool(backend, [&] {
    // with_module_at gives no value when there is no document or module at the position; value_or
    // turns that into a null answer, like a position with no definition.
    return with_module_at(backend, params.uri, params.position, [](const RequestView& view) {
             std::optional<Range> range = definition(view.context);
             if (!range) return json::value(nullptr);
             return location_json(view.state.uri, view.converter()(*range));
           })
        .value_or(nullptr);
  });
}

// Logs the request before the lookup and the count after it. The count is logged from the loop
// once in_request_pool has returned.
asio::awaitable<json::value> on_references(Backend& backend, lsp::ReferenceParams params) {
  co_await backend.client.log_message(
      lsp::MessageType::Info,
      fmt::format("References requested at {}:{}", params.position.line, params.position.character));
  std::optional<json::array> answer = co_await in_request_pool(backend, [&] {
    return with_module_at(backend, params.uri, params.position, [&](const RequestView& view) {
      RangeConverter convert = view.converter();
      json::array list;
      for (const Range& range : references(view.context, params.include_declaration))
        list.push_back(location_json(view.state.uri, convert(range)));
      return list;
    });
  });
  // An empty optional means there was no document or module for the uri and position, which
  // differs from an empty list of references.
  if (!answer) {
    co_await backend.client.log_message(lsp::MessageType::Warning, std::string(NO_DOCUMENT_WARNING));
    co_return nullptr;
  }
  co_await backend.client.log_message(lsp::MessageType::Info, fmt::format("Found {} references", answer->size()));
  co_return std::move(*answer);
}

asio::awaitable<json::value> on_prepare_rename(Backend& backend, lsp::TextDocumentPositionParams params) {
  co_return co_await in_request_pool(backend, [&] {
    return with_module_at(backend, params.uri, params.position, [](const RequestView& view) {
             std::optional<Range> range = prepare_rename(view.context);
             if (!range) return json::value(nullptr);
             return lsp::to_json(view.converter()(*range));
           })
        .value_or(nullptr);
  });
}

asio::awaitable<lsp::Answer> on_rename(Backend& backend, lsp::RenameParams params) {
  // The "$" prefix is checked on its own so that the message names the exact rule. Any name that
  // passes it still has to lex as one identifier token.
  if (!params.new_name.starts_with('$')) {
    std::string reason = fmt::format("Invalid name '{}': symbols must start with '$'", params.new_name);
    co_await backend.client.show_message(lsp::MessageType::Error, reason);
    co_return rename_refused(std::move(reason));
  }
  if (!is_identifier_token(params.new_name)) {
    std::string reason = fmt::format("Invalid name '{}': not a valid identifier", params.new_name);
    co_await backend.client.show_message(lsp::MessageType::Error, reason);
    co_return rename_refused(std::move(reason));
  }
  co_await backend.client.log_message(lsp::MessageType::Info,
                                      fmt::format("Rename requested at {}:{} to {}", params.position.line,
                                                  params.position.character, params.new_name));
  // Every edit writes the same new name. The ranges are converted inside the frame, while the view
  // and its text are still held.
  std::optional<RenameAnswer> answer = co_await in_request_pool(backend, [&] {
    return with_module_at(backend, params.uri, params.position, [&](const RequestView& view) {
      RenamePlan plan = rename(view.context);
      RenameAnswer result{plan.outcome, nullptr};
      if (plan.outcome != RenameOutcome::Edits) return result;
      RangeConverter convert = view.converter();
      json::array edits;
      for (const Range& range : plan.ranges)
        edits.push_back(json::object{{"range", lsp::to_json(convert(range))}, {"newText", params.new_name}});
      json::object changes;
      // The WorkspaceEdit's "changes" map holds only this document's uri, because a rename touches
      // one document.
      changes[view.state.uri] = std::move(edits);
      result.edit = json::object{{"changes", std::move(changes)}};
      return result;
    });
  });
  // No document or module at the position gives the same refusal as a position with nothing to
  // rename.
  if (!answer) co_return rename_refused(std::string(NOTHING_TO_RENAME));
  switch (answer->outcome) {
    case RenameOutcome::Edits:
      co_return std::move(answer->edit);
    // A warning is shown, and then the switch falls through to the generic refusal below.
    // NoReferences reaches that refusal with no message at all.
    case RenameOutcome::NoSymbol:
      co_await backend.client.show_message(lsp::MessageType::Warning, "No symbol found at position");
      break;
    case RenameOutcome::UnnamedSymbol:
      co_await backend.client.show_message(lsp::MessageType::Error, std::string(UNNAMED_SYMBOL));
      co_return rename_refused(std::string(UNNAMED_SYMBOL));
    case RenameOutcome::NoReferences:
      break;
  }
  co_return rename_refused(std::string(NOTHING_TO_RENAME));
}

asio::awaitable<json::value> on_folding_range(Backend& backend, lsp::TextDocumentParams params) {
  co_return co_await in_request_pool(backend, [&] {
    return with_document(backend, params.uri, [](const RequestView& document) {
             // Folding needs both a module and a tree; without either, the answer is null rather
             // than an empty list.
             if (!document.context.module || !document.context.tree) return json::value(nullptr);
             json::array folds;
             for (const FoldingEntry& entry : folding_ranges(document.context))
               folds.push_back(json::object{{"startLine", entry.start_line},
                                            {"endLine", entry.end_line},
                                            {"kind", entry.is_comment ? "comment" : "region"}});
             return json::value(std::move(folds));
           })
        .value_or(nullptr);
  });
}

asio::awaitable<lsp::Answer> on_document_symbol(Backend& backend, lsp::TextDocumentParams params) {
  co_return co_await in_request_pool(backend, [&] {
    return with_document(backend, params.uri, [](const RequestView& document) {
             RangeConverter convert = document.converter();
             // The outline is handed over as ready JSON text, not a built value. A missing
             // document gives null through value_or.
             return lsp::Answer::from_text(document_outline_json(document.context, convert));
           })
        .value_or(nullptr);
  });
}

}  // namespace quarnel
