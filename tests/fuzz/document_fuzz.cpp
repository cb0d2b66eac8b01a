// Fuzz target: one document through the server's own handlers. The input is
// the document's text followed by four bytes that choose the positions and
// names of the requests (and the schedule of the server's handlers). The
// document is opened (parse, symbol tables, every diagnostic, the delayed
// run with the reference parser's diagnostic), each of the nine requests is
// asked at chosen positions, and the document is closed. Every message and
// answer must be valid, and every range in them must lie inside the
// document.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include <boost/json/array.hpp>
#include <boost/json/object.hpp>
#include <boost/json/parse.hpp>
#include <boost/json/value.hpp>

#include "fuzz/fuzz_server.h"
#include "native/lsp/json_rpc.h"
#include "native/server/documents.h"
#include "native/server/request_handlers.h"
#include "utils/utf8.h"

namespace {

using namespace quarnel;
namespace json = boost::json;

constexpr std::string_view URI = "file:///fuzz/document.wat";
constexpr int PROBES = 6;

// Names a rename may be asked to give.
constexpr std::string_view NEW_NAMES[] = {"$renamed", "", "$", "renamed", "$a b", "$\xc3\xa9", "$a\"b", "$x)"};

// An answer written as JSON text is read back (it must be JSON) for the check
// of its ranges.
void check_answer(fuzz::FuzzServer& server, const lsp::Answer& answer, std::string_view request) {
  server.check()(lsp::serialize_response(0, answer));
  fuzz::check_ranges_inside(answer.text.empty() ? answer.value : json::parse(answer.text), server.check().text,
                            request);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::string_view bytes(reinterpret_cast<const char*>(data), size);
  std::uint64_t seed = 0;
  if (bytes.size() >= 4) {
    for (std::size_t i = bytes.size() - 4; i < bytes.size(); ++i) seed = seed << 8 | static_cast<unsigned char>(bytes[i]);
    bytes.remove_suffix(4);
  }
  // Texts arrive in JSON strings, which the reader turns into valid UTF-8.
  std::string text = utf8_lossy(bytes);

  fuzz::FuzzServer server;
  server.set_schedule(seed);
  Backend& backend = server.backend();
  server.check().uri = std::string(URI);
  server.check().text = text;
  server.run(on_did_open(backend, lsp::DidOpenParams{std::string(URI), text}));

  const std::string uri(URI);
  fuzz::Choices choices(seed);
  for (int i = 0; i < PROBES; ++i) {
    lsp::Position at = fuzz::pick_position(choices, text);
    lsp::TextDocumentPositionParams params{uri, at};
    check_answer(server, server.run(on_hover(backend, params)), "hover");
    check_answer(server, server.run(on_completion(backend, params)), "completion");
    check_answer(server, server.run(on_signature_help(backend, params)), "signatureHelp");
    check_answer(server, server.run(on_definition(backend, params)), "definition");
    check_answer(server, server.run(on_prepare_rename(backend, params)), "prepareRename");
    check_answer(server, server.run(on_references(backend, lsp::ReferenceParams{uri, at, choices.below(2) == 0})),
                 "references");
    std::string_view name = NEW_NAMES[choices.below(std::size(NEW_NAMES))];
    check_answer(server, server.run(on_rename(backend, lsp::RenameParams{uri, at, std::string(name)})), "rename");
  }
  check_answer(server, server.run(on_document_symbol(backend, lsp::TextDocumentParams{uri})), "documentSymbol");
  check_answer(server, server.run(on_folding_range(backend, lsp::TextDocumentParams{uri})), "foldingRange");
  server.run(on_did_close(backend, lsp::DidCloseParams{uri}));
  return 0;
}
