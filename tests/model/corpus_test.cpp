// Every module of the WebAssembly test suite gets its symbol tables built
// without a crash, and the tables of the modules that parse cleanly keep
// their invariants.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "parser/module_symbols.h"
#include "support/parsed.h"

namespace quarnel {
namespace {

using test_support::ParsedTree;

// The "(module" forms of a script, at any depth (assertions included), as
// texts. Strings, line comments and nested block comments are skipped over.
std::vector<std::string> module_forms(std::string_view script) {
  std::vector<std::string> forms;
  std::vector<std::size_t> open;      // offsets of unclosed "("
  std::vector<std::size_t> modules;   // offsets of open module forms
  for (std::size_t i = 0; i < script.size(); ++i) {
    char c = script[i];
    if (c == '"') {
      for (++i; i < script.size() && script[i] != '"'; ++i)
        if (script[i] == '\\') ++i;
    } else if (c == ';' && i + 1 < script.size() && script[i + 1] == ';') {
      while (i < script.size() && script[i] != '\n') ++i;
    } else if (c == '(' && i + 1 < script.size() && script[i + 1] == ';') {
      // Leaves i on the ")" that closes the comment.
      int depth = 1;
      i += 1;
      while (depth > 0 && i + 2 < script.size()) {
        ++i;
        if (script[i] == '(' && script[i + 1] == ';') {
          ++depth;
          ++i;
        } else if (script[i] == ';' && script[i + 1] == ')') {
          --depth;
          ++i;
        }
      }
    } else if (c == '(') {
      open.push_back(i);
      std::string_view rest = script.substr(i + 1);
      if (rest.starts_with("module") && rest.size() > 6 && !std::isalnum(static_cast<unsigned char>(rest[6])) &&
          rest[6] != '.' && rest[6] != '_')
        modules.push_back(i);
    } else if (c == ')' && !open.empty()) {
      std::size_t start = open.back();
      open.pop_back();
      if (!modules.empty() && modules.back() == start) {
        forms.emplace_back(script.substr(start, i + 1 - start));
        modules.pop_back();
      }
    }
  }
  return forms;
}

std::string read_file(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream out;
  out << in.rdbuf();
  return out.str();
}

template <typename List>
void expect_consistent(const List& list, const NameMap& names, const char* what, const std::string& where) {
  for (std::size_t i = 0; i < list.size(); ++i) EXPECT_EQ(list[i].index, i) << what << " in " << where;
  for (const auto& [name, position] : names) {
    ASSERT_LT(position, list.size()) << what << " " << name << " in " << where;
    EXPECT_EQ(list[position].name, name) << what << " in " << where;
  }
}

TEST(Corpus, SymbolTablesOfEveryModuleBuild) {
  std::filesystem::path dir = QUARNEL_TESTSUITE_DIR;
  if (!std::filesystem::is_directory(dir)) GTEST_SKIP() << "no test suite at " << dir;
  std::size_t files = 0, modules = 0, clean = 0;
  for (const auto& entry : std::filesystem::directory_iterator(dir)) {
    if (entry.path().extension() != ".wast") continue;
    ++files;
    std::string script = read_file(entry.path());
    // The whole script as one document: its assertions make error trees.
    // Error recovery over the largest scripts takes tree-sitter seconds, so
    // only the smaller ones are parsed whole.
    if (script.size() < 64 * 1024) {
      ParsedTree doc(script);
      ASSERT_NE(doc.tree, nullptr);
      EXPECT_FALSE(collect_module_symbols(doc.tree, doc.text).empty());
    }
    for (std::string& form : module_forms(script)) {
      ++modules;
      ParsedTree doc(std::move(form));
      ASSERT_NE(doc.tree, nullptr);
      std::vector<ModuleSymbols> tables = collect_module_symbols(doc.tree, doc.text);
      ASSERT_EQ(tables.size(), 1u) << doc.text;
      if (ts_node_has_error(doc.root())) continue;
      ++clean;
      const SymbolTable& t = tables[0].table;
      std::string where = entry.path().filename().string() + ": " + doc.text.substr(0, 60);
      expect_consistent(t.functions, t.function_names, "function", where);
      expect_consistent(t.globals, t.global_names, "global", where);
      expect_consistent(t.tables, t.table_names, "table", where);
      expect_consistent(t.memories, t.memory_names, "memory", where);
      expect_consistent(t.types, t.type_names, "type", where);
      expect_consistent(t.tags, t.tag_names, "tag", where);
      expect_consistent(t.data, t.data_names, "data", where);
      expect_consistent(t.elems, t.elem_names, "elem", where);
    }
  }
  EXPECT_GT(files, 100u);
  EXPECT_GT(clean, modules / 2);
  std::cout << files << " scripts, " << modules << " module forms, " << clean << " without syntax errors\n";
}

}  // namespace
}  // namespace quarnel
