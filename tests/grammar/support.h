#pragma once

// Parsing and printing helpers shared by the grammar tests.

#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include <tree_sitter/api.h>

#include "support/parsed.h"

namespace quarnel::grammar_test {

using test_support::parse_tree;
using test_support::Tree;

// The tree as an S-expression: named nodes as "(kind children...)", anonymous
// nodes as their quoted kind text, fields as "name: " before the child,
// missing nodes as "(MISSING kind)". With `ranges`, every node is followed by
// its byte range, so that two trees print alike only when they match exactly.
std::string to_sexp(TSNode node, bool ranges = false);

// Collapses white space so that hand-written expectations can be laid out
// freely: runs become one space, none after "(" or before ")".
std::string normalize_sexp(std::string_view text);

// The leaves of the tree in order, each as its kind and its source text.
using Leaf = std::pair<std::string, std::string>;
std::vector<Leaf> leaves(TSNode node, std::string_view text);

// True when the tree holds an ERROR node or a missing node.
bool has_error(TSNode node);

// Where the shared WebAssembly test suite lies (set by the build).
std::string testsuite_dir();

// Reads a whole file.
std::string read_file(const std::string& path);

}  // namespace quarnel::grammar_test
