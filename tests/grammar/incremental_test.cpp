// Random edits applied with ts_tree_edit and reparsed incrementally: the
// incremental tree must match a fresh parse whenever the text is valid, and
// still cover the whole text when it is not.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "grammar/support.h"
#include "wast_modules.h"

namespace quarnel::grammar_test {
namespace {

TSPoint point_at(const std::string& text, size_t offset) {
  TSPoint p{0, 0};
  for (size_t i = 0; i < offset; ++i) {
    if (text[i] == '\n') {
      p.row++;
      p.column = 0;
    } else {
      p.column++;
    }
  }
  return p;
}

struct Edit {
  size_t start;
  size_t removed;
  std::string inserted;
};

// Applies `edit` to `text` and records it in `tree`.
void apply(std::string& text, TSTree* tree, const Edit& edit) {
  TSInputEdit input;
  input.start_byte = static_cast<uint32_t>(edit.start);
  input.old_end_byte = static_cast<uint32_t>(edit.start + edit.removed);
  input.new_end_byte = static_cast<uint32_t>(edit.start + edit.inserted.size());
  input.start_point = point_at(text, edit.start);
  input.old_end_point = point_at(text, edit.start + edit.removed);
  std::string next = text.substr(0, edit.start) + edit.inserted + text.substr(edit.start + edit.removed);
  input.new_end_point = point_at(next, edit.start + edit.inserted.size());
  ts_tree_edit(tree, &input);
  text = std::move(next);
}

// Fragments that edits insert: tokens, partial tokens and the openers and
// closers of comments, strings and forms.
const std::vector<std::string> FRAGMENTS = {
    "(",   ")",         " ",        "\n",     "\r",   "nop ",  "(i32.const 1)", "$x",  "\"",  ";;",
    "(;",  ";)",        "(@a",      "block ", "end ",  "i32.add ",      "0",   "7_",  "0x",
    ".",   "offset=",   "call_indirect ", "select ", "(result i32)", "local.get 0 ", "then", "\\",
    "i8x16", ".shuffle", "_s",      "v128.const i32x4 ", "(func)",  "f32.const -inf ", "\t",
};

Edit random_edit(const std::string& text, std::mt19937& rng) {
  auto pick = [&](size_t n) { return std::uniform_int_distribution<size_t>(0, n)(rng); };
  Edit edit;
  edit.start = pick(text.size());
  size_t kind = pick(2);
  if (kind != 1) edit.inserted = FRAGMENTS[pick(FRAGMENTS.size() - 1)];
  if (kind != 0) edit.removed = std::min(pick(12) + 1, text.size() - edit.start);
  else edit.removed = 0;
  return edit;
}

bool is_space(char c) { return c == ' ' || c == '\n' || c == '\t'; }

// An edit that keeps a valid text valid: white space or a comment inserted
// next to white space, or a one-digit number changed. Falls back to a random
// edit when the text offers no such place.
Edit benign_edit(const std::string& text, std::mt19937& rng) {
  static const std::vector<std::string> fillers = {" ", "\n", "  ", "(; c ;)", " ;; c\n", "\t"};
  auto pick = [&](size_t n) { return std::uniform_int_distribution<size_t>(0, n)(rng); };
  for (int attempt = 0; attempt < 50; ++attempt) {
    size_t at = pick(text.size() - 1);
    if (pick(1) == 0) {
      if (is_space(text[at])) return {at, 0, fillers[pick(fillers.size() - 1)]};
    } else if (at > 0 && at + 1 < text.size() && text[at] >= '0' && text[at] <= '9' && is_space(text[at - 1]) &&
               (is_space(text[at + 1]) || text[at + 1] == ')')) {
      return {at, 1, std::string(1, static_cast<char>('1' + pick(8)))};
    }
  }
  return random_edit(text, rng);
}

Edit inverse(const Edit& edit, const std::string& before) {
  return {edit.start, edit.inserted.size(), before.substr(edit.start, edit.removed)};
}

struct Checker {
  std::string file;
  unsigned valid_checks = 0;
  unsigned broken_checks = 0;

  // Reparses `text` from the edited `old` tree and checks it against a fresh
  // parse; returns the new tree.
  Tree reparse_and_check(const std::string& text, const TSTree* old, const std::string& step) {
    Tree incremental = parse_tree(text, old);
    Tree fresh = parse_tree(text);
    TSNode inc_root = ts_tree_root_node(incremental.get());
    TSNode fresh_root = ts_tree_root_node(fresh.get());
    if (!has_error(fresh_root)) {
      valid_checks++;
      EXPECT_EQ(to_sexp(inc_root, true), to_sexp(fresh_root, true)) << file << " " << step;
    } else {
      broken_checks++;
      EXPECT_EQ(ts_node_start_byte(inc_root), ts_node_start_byte(fresh_root)) << file << " " << step;
      EXPECT_EQ(ts_node_end_byte(inc_root), ts_node_end_byte(fresh_root)) << file << " " << step;
      EXPECT_TRUE(has_error(inc_root)) << file << " " << step;
    }
    return incremental;
  }
};

TEST(IncrementalParse, RandomEditsMatchFreshParses) {
  std::vector<WastModule> modules = testsuite_modules(testsuite_dir());
  ASSERT_FALSE(modules.empty());
  // A fixed sample of modules of moderate size, so that each reparse is cheap.
  std::vector<const WastModule*> candidates;
  for (const WastModule& m : modules) {
    if (m.text.size() < 300 || m.text.size() > 6000) continue;
    Tree tree = parse_tree(m.text);
    if (!has_error(ts_tree_root_node(tree.get()))) candidates.push_back(&m);
  }
  std::mt19937 rng(20240607);
  std::shuffle(candidates.begin(), candidates.end(), rng);
  candidates.resize(std::min<size_t>(candidates.size(), 24));

  unsigned valid_checks = 0, broken_checks = 0;
  for (const WastModule* module : candidates) {
    Checker checker{module->file + ":" + std::to_string(module->line)};
    std::string text = module->text;
    Tree tree = parse_tree(text);
    std::vector<std::pair<Edit, std::string>> undo;  // edit and the text before it
    for (int step = 0; step < 40; ++step) {
      // Break the text with a random edit, make an edit that keeps it as
      // valid as it was, or undo the latest edit, which leads back to texts
      // that parse again.
      int choice = std::uniform_int_distribution<int>(0, 9)(rng);
      Edit edit;
      if (choice < 4 && !undo.empty()) {
        edit = inverse(undo.back().first, undo.back().second);
        undo.pop_back();
      } else {
        edit = choice < 7 ? benign_edit(text, rng) : random_edit(text, rng);
        undo.emplace_back(edit, text);
      }
      TSTree* old = ts_tree_copy(tree.get());
      apply(text, old, edit);
      tree = checker.reparse_and_check(text, old, "step " + std::to_string(step));
      ts_tree_delete(old);
    }
    // Undo everything: the original valid module again.
    while (!undo.empty()) {
      Edit edit = inverse(undo.back().first, undo.back().second);
      undo.pop_back();
      TSTree* old = ts_tree_copy(tree.get());
      apply(text, old, edit);
      tree = checker.reparse_and_check(text, old, "undo");
      ts_tree_delete(old);
    }
    EXPECT_EQ(text, module->text);
    valid_checks += checker.valid_checks;
    broken_checks += checker.broken_checks;
  }
  std::printf("incremental reparses checked: %u valid texts, %u broken texts\n", valid_checks, broken_checks);
  EXPECT_GT(valid_checks, 0u);
  EXPECT_GT(broken_checks, 0u);
}

// The top-level nodes of a text's module: the children of its module form.
std::vector<TSNode> module_children(const TSTree* tree) {
  TSNode module = ts_node_named_child(ts_tree_root_node(tree), 0);
  std::vector<TSNode> children;
  for (uint32_t i = 0; i < ts_node_child_count(module); ++i) children.push_back(ts_node_child(module, i));
  return children;
}

// A keystroke in one function of a long module: the other fields, and the
// comments between them, are taken over from the previous tree. The fields
// hang in a balanced chain whose pieces the parser reuses whole, so only the
// edited field and the chain's nodes on the path to it are built again: every
// other top-level node keeps its id but for about one per level of the chain.
TEST(IncrementalParse, AnEditInOneFieldReusesTheOtherFields) {
  struct Case {
    const char* name;
    const char* above;  // the line above each function
  };
  const Case cases[] = {
      {"line comments", "  ;; returns its argument plus one\n"},
      {"block comments", "  (; returns its argument plus one ;)\n"},
      {"no comments", ""},
  };
  constexpr unsigned FUNCTIONS = 512;
  for (const Case& c : cases) {
    std::string text = "(module\n";
    for (unsigned n = 0; n < FUNCTIONS; ++n) {
      text += c.above;
      text += "  (func $f" + std::to_string(n) + " (param $a i32) (result i32) (i32.add (local.get $a) (i32.const 1)))\n";
    }
    text += ")\n";
    Tree tree = parse_tree(text);
    ASSERT_FALSE(has_error(ts_tree_root_node(tree.get()))) << c.name;
    const std::vector<TSNode> before = module_children(tree.get());

    // One space inserted before the middle function.
    const size_t at = text.find("(func $f" + std::to_string(FUNCTIONS / 2) + " ");
    Tree edited(ts_tree_copy(tree.get()));
    apply(text, edited.get(), {at, 0, " "});
    Tree reparsed = parse_tree(text, edited.get());
    EXPECT_EQ(to_sexp(ts_tree_root_node(reparsed.get()), true), to_sexp(ts_tree_root_node(parse_tree(text).get()), true))
        << c.name;

    const std::vector<TSNode> after = module_children(reparsed.get());
    ASSERT_EQ(after.size(), before.size()) << c.name;
    std::set<const void*> old_ids;
    for (TSNode node : before) old_ids.insert(node.id);
    size_t renewed = 0;
    for (TSNode node : after) renewed += old_ids.count(node.id) == 0;
    // The edited field, and about one node per level of the chain above it.
    const size_t levels = static_cast<size_t>(std::ceil(std::log2(after.size())));
    EXPECT_GE(renewed, 1u) << c.name;
    EXPECT_LE(renewed, 2 * levels + 2) << c.name << ": " << renewed << " of " << after.size() << " top-level nodes new";
  }
}

}  // namespace
}  // namespace quarnel::grammar_test
