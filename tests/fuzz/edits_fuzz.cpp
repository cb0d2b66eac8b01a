// Fuzz target: sequences of document changes through the change handler.
// The input is an edit script (edit_script.h): a text, opened, then edited
// notification by notification. After each notification the stored text must
// be the text the edits describe (when their ranges are given as offsets),
// and the stored tree, re-parsed incrementally, must be the tree a parse from
// scratch gives, whenever that tree has no syntax error. And the lists an
// analysed state publishes, which the change path may carry over from the
// previous state, must be those of a full analysis of its text and tree.

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include <tree_sitter/api.h>

#include "fuzz/edit_script.h"
#include "fuzz/fuzz_server.h"
#include "native/server/documents.h"
#include "native/server/uri.h"
#include "support/full_analysis.h"
#include "tree_sitter_bindings/parser.h"
#include "utils/utf8.h"

namespace {

using namespace quarnel;

constexpr std::string_view URI = "file:///fuzz/edited.wat";

std::uint32_t wide(std::uint16_t number) { return number == 0xFFFF ? 0xFFFFFFFFu : number; }

// The start of the character that holds byte `offset`; between the two
// bytes of a "\r\n", which no position names (a character past its line's
// end is the end of the line's characters), the "\r".
std::size_t character_start(std::string_view text, std::size_t offset) {
  while (offset > 0 && offset < text.size() && (static_cast<unsigned char>(text[offset]) & 0xC0) == 0x80) --offset;
  if (offset > 0 && offset < text.size() && text[offset - 1] == '\r' && text[offset] == '\n') --offset;
  return offset;
}

std::string tree_string(TSNode node) {
  char* printed = ts_node_string(node);
  std::string out(printed);
  std::free(printed);
  return out;
}

void check_tree(const TSTree* stored, const std::string& text) {
  TSNode root = ts_tree_root_node(stored);
  if (ts_node_end_byte(root) > text.size()) fuzz::fail("the stored tree reaches past the text", text);
  std::unique_ptr<TSParser, decltype(&ts_parser_delete)> parser(create_parser(), ts_parser_delete);
  std::unique_ptr<TSTree, decltype(&ts_tree_delete)> fresh(
      ts_parser_parse_string(parser.get(), nullptr, text.data(), static_cast<std::uint32_t>(text.size())),
      ts_tree_delete);
  TSNode fresh_root = ts_tree_root_node(fresh.get());
  if (ts_node_has_error(fresh_root)) return;  // error recovery may differ between the two
  if (tree_string(root) != tree_string(fresh_root)) fuzz::fail("the incremental tree differs from a fresh parse", text);
}

// The lists compared so far, and the units of their modules, with those
// whose findings were taken from the previous analysis; printed at exit (and every 10000 lists, for a run a finding ends)
// when QUARNEL_FUZZ_COUNTS is set, for a run's report.
struct Compared {
  std::size_t lists = 0;
  std::size_t units = 0;
  std::size_t reused_units = 0;
  bool counting = false;
};
Compared compared;

void print_compared() {
  std::fprintf(stderr, "edits fuzz: %zu lists compared, %zu of their %zu units reused\n", compared.lists,
               compared.reused_units, compared.units);
}

void check_lists(const DocumentState& state) {
  if (!state.analysed || !state.tree) return;
  ++compared.lists;
  compared.units += state.units;
  compared.reused_units += state.reused_units;
  if (compared.counting && compared.lists % 10000 == 0) print_compared();
  const std::string uri(URI);
  if (testing_support::published_body(uri, state) !=
      testing_support::full_analysis_body(uri, state.tree.get(), *state.text, state.tree.recovery()))
    fuzz::fail("the published lists differ from a full analysis of the same text and tree", *state.text);
}

// Made ready on some states only, so that later states also meet pieces
// that were never built.
void check_reference_sites(const DocumentState& state, std::size_t edit) {
  if (!state.analysed || !state.tree || edit % 3 != 0) return;
  if (!testing_support::same_reference_sites(state))
    fuzz::fail("the reference index differs from an index of the whole tree", *state.text);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static const bool counting = compared.counting =
      std::getenv("QUARNEL_FUZZ_COUNTS") && std::atexit(print_compared) == 0;
  (void)counting;
  fuzz::EditScript script =
      fuzz::read_edit_script(std::string_view(reinterpret_cast<const char*>(data), size));
  fuzz::FuzzServer server;
  server.set_schedule(size);
  Backend& backend = server.backend();
  const std::string uri(URI);
  const std::string key = uri_to_key(uri);

  // The text the edits describe, when it is known.
  std::optional<std::string> model = utf8_lossy(script.text);
  server.check().uri = uri;
  server.check().text = *model;
  server.run(on_did_open(backend, lsp::DidOpenParams{uri, *model}));

  std::size_t next = 0;
  while (next < script.edits.size()) {
    std::string current = *current_state(backend, key)->text;
    lsp::DidChangeParams params{uri, {}};
    do {
      const fuzz::ScriptEdit& edit = script.edits[next++];
      lsp::ContentChange change;
      change.text = utf8_lossy(edit.text);
      if (edit.whole) {
        model = change.text;
      } else if (edit.raw) {
        change.range = lsp::Range{{wide(edit.numbers[0]), wide(edit.numbers[1])},
                                  {wide(edit.numbers[2]), wide(edit.numbers[3])}};
        model.reset();
      } else if (model) {
        std::size_t start = character_start(*model, edit.numbers[0] % (model->size() + 1));
        std::size_t end = character_start(*model, edit.numbers[1] % (model->size() + 1));
        change.range = lsp::Range{fuzz::position_of_offset(*model, start), fuzz::position_of_offset(*model, end)};
        // A reversed range is taken with its ends exchanged.
        if (end < start) std::swap(start, end);
        model->replace(start, end - start, change.text);
      } else {
        // Offsets need the text: take them in the text as stored before this
        // notification (exact only for its first change).
        std::size_t start = character_start(current, edit.numbers[0] % (current.size() + 1));
        std::size_t end = character_start(current, edit.numbers[1] % (current.size() + 1));
        change.range = lsp::Range{fuzz::position_of_offset(current, start), fuzz::position_of_offset(current, end)};
      }
      params.content_changes.push_back(std::move(change));
    } while (next < script.edits.size() && script.edits[next - 1].joined);

    server.check().uri = model ? uri : std::string();
    if (model) server.check().text = *model;
    server.run(on_did_change(backend, std::move(params)));

    DocumentHandle state = current_state(backend, key);
    const std::string& stored = *state->text;
    if (model && stored != *model) fuzz::fail("the stored text is not the edited text", stored);
    if (state->tree) check_tree(state->tree.get(), stored);
    check_lists(*state);
    check_reference_sites(*state, next);
    model = stored;
  }
  server.run(on_did_close(backend, lsp::DidCloseParams{uri}));
  return 0;
}
