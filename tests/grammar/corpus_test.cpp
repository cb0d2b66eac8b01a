// Runs the corpus of expected trees in corpus/*.txt. Each entry is a header
// (a line of "=", the entry's name, a line of "="), the input, a line of "-",
// and the expected tree as an S-expression with anonymous nodes quoted.

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "grammar/support.h"

namespace quarnel::grammar_test {
namespace {

struct CorpusEntry {
  std::string file;
  std::string name;
  std::string input;
  std::string expected;
};

bool is_rule(const std::string& line, char c) {
  return line.size() >= 3 && std::all_of(line.begin(), line.end(), [c](char x) { return x == c; });
}

std::vector<std::string> split_lines(const std::string& text) {
  std::vector<std::string> lines;
  size_t start = 0;
  while (start <= text.size()) {
    size_t end = text.find('\n', start);
    if (end == std::string::npos) end = text.size();
    lines.push_back(text.substr(start, end - start));
    start = end + 1;
  }
  return lines;
}

std::vector<CorpusEntry> read_corpus_file(const std::filesystem::path& path) {
  std::vector<std::string> lines = split_lines(read_file(path.string()));
  std::vector<CorpusEntry> entries;
  size_t i = 0;
  while (i < lines.size()) {
    if (!is_rule(lines[i], '=')) {
      ++i;
      continue;
    }
    CorpusEntry entry;
    entry.file = path.filename().string();
    entry.name = i + 1 < lines.size() ? lines[i + 1] : "";
    i += 3;  // rule, name, rule
    std::vector<std::string> input;
    while (i < lines.size() && !is_rule(lines[i], '-')) input.push_back(lines[i++]);
    ++i;
    std::string expected;
    while (i < lines.size() && !is_rule(lines[i], '=')) expected += lines[i++] + "\n";
    // The input is the text between the header and the separator, without
    // the blank lines that frame it.
    while (!input.empty() && input.front().empty()) input.erase(input.begin());
    while (!input.empty() && input.back().empty()) input.pop_back();
    for (size_t k = 0; k < input.size(); ++k) entry.input += (k ? "\n" : "") + input[k];
    entry.expected = normalize_sexp(expected);
    entries.push_back(entry);
  }
  return entries;
}

std::vector<CorpusEntry> all_entries() {
  std::vector<std::filesystem::path> files;
  for (const auto& item : std::filesystem::directory_iterator(QUARNEL_GRAMMAR_CORPUS_DIR)) {
    if (item.path().extension() == ".txt") files.push_back(item.path());
  }
  std::sort(files.begin(), files.end());
  std::vector<CorpusEntry> entries;
  for (const auto& file : files) {
    for (auto& entry : read_corpus_file(file)) entries.push_back(std::move(entry));
  }
  return entries;
}

TEST(Corpus, EveryEntryGivesItsExpectedTree) {
  std::vector<CorpusEntry> entries = all_entries();
  ASSERT_FALSE(entries.empty());
  for (const CorpusEntry& entry : entries) {
    Tree tree = parse_tree(entry.input);
    ASSERT_TRUE(tree) << entry.name;
    std::string actual = normalize_sexp(to_sexp(ts_tree_root_node(tree.get())));
    EXPECT_EQ(actual, entry.expected) << entry.file << ": " << entry.name << "\ninput:\n" << entry.input;
  }
}

}  // namespace
}  // namespace quarnel::grammar_test
