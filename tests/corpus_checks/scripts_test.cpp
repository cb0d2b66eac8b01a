// Every script (.wast file) of the WebAssembly test suite opened as the
// server opens a document: no Error from the syntax, the server's own checks
// or the strict parse, and an outline that lists the script's modules.
// Scripts of proposals outside WebAssembly 3.0 that use constructs the
// grammar does not cover are left out.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <regex>
#include <string>
#include <vector>

#include "features/document_symbols.h"
#include "native/server/delayed_diagnostics.h"
#include "native/server/parse_pipeline.h"
#include "native/server/request_frame.h"
#include "parser/symbol_table.h"

namespace quarnel::corpus_checks {
namespace {

// The proposals outside WebAssembly 3.0 whose constructs the grammar does
// not describe.
bool outside_wasm3(const std::string& file, const std::string& script) {
  static const std::vector<std::pair<std::string, std::regex>> proposals = {
      {"proposals/custom-descriptors/", std::regex(R"(\((descriptor|describes|exact)\b)")},
      {"proposals/custom-page-sizes/", std::regex(R"(\(pagesize\b)")},
      {"proposals/wide-arithmetic/", std::regex(R"(\bi64\.(add128|sub128|mul_wide_[su])\b)")},
  };
  return std::any_of(proposals.begin(), proposals.end(), [&](const auto& p) {
    return file.starts_with(p.first) && std::regex_search(script, p.second);
  });
}

struct Script {
  std::string file;
  std::string text;
};

std::vector<Script> suite_scripts() {
  std::vector<Script> scripts;
  const std::filesystem::path dir(QUARNEL_CORPUS_DIR);
  for (const auto& entry : std::filesystem::recursive_directory_iterator(dir)) {
    if (entry.path().extension() != ".wast") continue;
    std::ifstream in(entry.path(), std::ios::binary);
    std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::string file = std::filesystem::relative(entry.path(), dir).generic_string();
    if (!outside_wasm3(file, text)) scripts.push_back(Script{std::move(file), std::move(text)});
  }
  std::sort(scripts.begin(), scripts.end(), [](const Script& a, const Script& b) { return a.file < b.file; });
  return scripts;
}

DocumentState open_document(const std::string& text) {
  DocumentState state;
  state.uri = state.key = "file:///script.wast";
  state.generation = 1;
  state.text = std::make_shared<const std::string>(text);
  parse_document(state, nullptr);
  return state;
}

TEST(Scripts, OpenWithoutErrors) {
  const std::vector<Script> scripts = suite_scripts();
  ASSERT_GT(scripts.size(), 150u);
  unsigned with_errors = 0;
  for (const Script& script : scripts) {
    const DocumentState state = open_document(script.text);
    std::vector<lsp::Diagnostic> all = state.syntax;
    all.insert(all.end(), state.semantic.begin(), state.semantic.end());
    if (std::optional<lsp::Diagnostic> strict = reference_parser_diagnostic(script.text)) all.push_back(*strict);
    unsigned errors = 0;
    for (const lsp::Diagnostic& d : all) {
      if (d.severity != 1) continue;
      if (++errors <= 3)
        ADD_FAILURE() << script.file << ":" << d.range.start.line + 1 << ": " << d.message << " (" << d.source.value_or("")
                      << ")";
    }
    with_errors += errors > 0;
  }
  std::printf("scripts: %zu, with an Error: %u\n", scripts.size(), with_errors);
}

// The outline of a script lists its module commands, each by its name when
// it has one, with the module's items below it; a document of modules
// alone lists their items.
TEST(Scripts, OutlineListsTheModules) {
  unsigned scripts = 0, listed = 0;
  for (const Script& script : suite_scripts()) {
    const DocumentState state = open_document(script.text);
    const RequestContext document = document_context(script.text, state.tree.get(), *state.modules);
    const std::vector<SymbolNode> outline = document_symbols(document);
    if (!state.modules->front().script) {
      EXPECT_TRUE(std::none_of(outline.begin(), outline.end(),
                               [](const SymbolNode& n) { return n.kind == OutlineKind::Module; }))
          << script.file;
      continue;
    }
    ++scripts;
    std::vector<const ModuleSymbols*> commands;
    for (const ModuleSymbols& module : *state.modules)
      if (module.script->command) commands.push_back(&module);
    ASSERT_EQ(outline.size(), commands.size()) << script.file;
    for (std::size_t i = 0; i < outline.size(); ++i) {
      EXPECT_EQ(outline[i].kind, OutlineKind::Module) << script.file;
      EXPECT_EQ(outline[i].range, commands[i]->range) << script.file;
      if (commands[i]->script->name) EXPECT_EQ(outline[i].name, *commands[i]->script->name) << script.file;
      EXPECT_EQ(outline[i].children ? outline[i].children->size() : 0u,
                commands[i]->table.functions.size() + commands[i]->table.types.size() +
                    commands[i]->table.globals.size() + commands[i]->table.tables.size() +
                    commands[i]->table.memories.size() + commands[i]->table.tags.size() +
                    commands[i]->table.data.size() + commands[i]->table.elems.size())
          << script.file;
      ++listed;
    }
  }
  std::printf("scripts: %u, modules listed: %u\n", scripts, listed);
  EXPECT_GT(scripts, 150u);
}

}  // namespace
}  // namespace quarnel::corpus_checks
