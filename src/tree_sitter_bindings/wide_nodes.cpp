// The tree-sitter runtime this program links (Debian's 0.20.7) records a
// node's number of children in 16 bits (`child_count` of `SubtreeHeapData`
// in its lib/src/subtree.h), while `ts_subtree_new_node` (lib/src/subtree.c)
// stores there the full length of the array it is handed. The children sit
// just before the node's record and are found by counting back
// `child_count` entries, so a node with 65,536 children or more points into
// the middle of its own array: it summarises the wrong children, and
// `ts_subtree_release` frees a pointer that was never allocated, which
// corrupts the heap ("double free", "free(): invalid pointer").
//
// Such nodes come from ordinary text: the error recovery gathers everything
// it skips into one ERROR node (a typo near the top of a module with some
// ten thousand functions after it, or unclosed nesting tens of thousands
// deep, where the whole parse stack ends in one node), and a run of more
// than 65,535 comments between two tokens becomes children of one node.
//
// Every node the runtime builds goes through `ts_subtree_new_node`, which it
// calls through its procedure linkage table; the definition below therefore
// takes the runtime's place and hands the runtime's own function an array it
// can record:
// - children of an error node beyond the last ERROR_KEEP are gathered into
//   hidden error-repeat nodes once the node has more than ERROR_GATHER
//   children. The runtime builds exactly such nodes when it skips tokens, and
//   every reader of the tree sees through hidden nodes, so the ERROR node
//   shows the same children. Gathering early also keeps the error recovery
//   linear: it copies the whole top level of the ERROR node on every
//   recovery, which made one error of n tokens cost n^2 steps.
// - any other node with more children than the runtime records has each run
//   of extras (comments) gathered into one hidden node that is itself an
//   extra, so the structural positions that fields and aliases refer to stay
//   the same. Smaller nodes, and so every valid document with fewer than
//   65,536 comments in a row, are built exactly as before. (The runtime also
//   builds throw-away nodes on its scratch array when it compares two ways
//   of reducing; such a node that wide leaves its gathering nodes unfreed, a
//   small leak where the runtime would have crashed.)

#include "tree_sitter_bindings/wide_nodes.h"

#if QUARNEL_TREE_SITTER_16_BIT_CHILD_COUNT

#include <dlfcn.h>
#include <tree_sitter/api.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <span>
#include <vector>

namespace quarnel::ts_runtime {

// The runtime's subtree handle and array of them, as lib/src/subtree.h and
// lib/src/array.h declare them: an inline leaf or a pointer, eight bytes.
union Subtree {
  std::uint64_t bits;
  const void* ptr;
};
static_assert(sizeof(Subtree) == 8);

struct SubtreeArray {
  Subtree* contents;
  std::uint32_t size;
  std::uint32_t capacity;
};

}  // namespace quarnel::ts_runtime

extern "C" {
// The runtime's own functions (exported by libtree-sitter, declared in no
// public header).
quarnel::ts_runtime::Subtree ts_subtree_new_error_node(quarnel::ts_runtime::SubtreeArray* children, bool extra,
                                                       const TSLanguage* language);
void ts_subtree_set_symbol(quarnel::ts_runtime::Subtree* self, TSSymbol symbol, const TSLanguage* language);
quarnel::ts_runtime::Subtree ts_subtree_new_node(TSSymbol symbol, quarnel::ts_runtime::SubtreeArray* children,
                                                 unsigned production_id, const TSLanguage* language);
}

namespace quarnel::ts_runtime {
namespace {

constexpr TSSymbol ERROR_SYMBOL = static_cast<TSSymbol>(-1);
constexpr TSSymbol ERROR_REPEAT_SYMBOL = static_cast<TSSymbol>(-2);

// An error node with more children than this has all but its last
// ERROR_KEEP children gathered.
constexpr std::uint32_t ERROR_GATHER = 1024;
constexpr std::uint32_t ERROR_KEEP = 64;
// The most children of one gathering node; no more than ERROR_GATHER, so
// that building one never gathers again.
constexpr std::size_t GROUP_CHILDREN = 1024;
// Runs of extras shorter than this stay where they are.
constexpr std::uint32_t MIN_EXTRA_RUN = 64;

using NewNode = Subtree (*)(TSSymbol, SubtreeArray*, unsigned, const TSLanguage*);

NewNode runtime_new_node() {
  static const NewNode function = [] {
    void* found = dlsym(RTLD_NEXT, "ts_subtree_new_node");
    if (!found) {
      std::fputs("tree-sitter runtime without ts_subtree_new_node\n", stderr);
      std::abort();
    }
    return reinterpret_cast<NewNode>(found);
  }();
  return function;
}

bool is_error_symbol(TSSymbol symbol) { return symbol == ERROR_SYMBOL || symbol == ERROR_REPEAT_SYMBOL; }

bool is_extra(const Subtree& subtree) {
  // ts_node_is_extra reads nothing but the subtree its id points at.
  TSNode node{};
  node.id = &subtree;
  return ts_node_is_extra(node);
}

// A new array the runtime owns from here on (it frees it with `free`: this
// program never installs another allocator).
SubtreeArray runtime_array(std::span<const Subtree> items) {
  auto* contents = static_cast<Subtree*>(std::malloc(items.size_bytes()));
  if (!contents) std::abort();
  std::memcpy(contents, items.data(), items.size_bytes());
  const auto size = static_cast<std::uint32_t>(items.size());
  return SubtreeArray{contents, size, size};
}

// One hidden error-repeat node holding `items` (whose references it takes
// over), through as many levels of at most GROUP_CHILDREN as they need; an
// extra when `extra`.
Subtree gather(std::span<const Subtree> items, const TSLanguage* language, bool extra) {
  std::vector<Subtree> level(items.begin(), items.end());
  while (level.size() > GROUP_CHILDREN) {
    std::vector<Subtree> next;
    next.reserve(level.size() / GROUP_CHILDREN + 1);
    for (std::size_t i = 0; i < level.size(); i += GROUP_CHILDREN) {
      SubtreeArray array = runtime_array(std::span(level).subspan(i, std::min(GROUP_CHILDREN, level.size() - i)));
      next.push_back(runtime_new_node()(ERROR_REPEAT_SYMBOL, &array, 0, language));
    }
    level = std::move(next);
  }
  SubtreeArray array = runtime_array(level);
  if (!extra) return runtime_new_node()(ERROR_REPEAT_SYMBOL, &array, 0, language);
  // The runtime sets the extra flag only when it builds an ERROR node.
  Subtree group = ts_subtree_new_error_node(&array, true, language);
  ts_subtree_set_symbol(&group, ERROR_REPEAT_SYMBOL, language);
  return group;
}

void gather_error_children(SubtreeArray& children, const TSLanguage* language) {
  const std::uint32_t gathered = children.size - ERROR_KEEP;
  const Subtree group = gather({children.contents, gathered}, language, false);
  children.contents[0] = group;
  std::memmove(children.contents + 1, children.contents + gathered, ERROR_KEEP * sizeof(Subtree));
  children.size = ERROR_KEEP + 1;
}

// Replaces every run of at least `min_run` consecutive extras by one node.
void gather_extra_runs(SubtreeArray& children, const TSLanguage* language, std::uint32_t min_run) {
  std::uint32_t out = 0;
  for (std::uint32_t i = 0; i < children.size;) {
    std::uint32_t end = i;
    while (end < children.size && is_extra(children.contents[end])) ++end;
    if (end == i) {
      children.contents[out++] = children.contents[i++];
    } else if (end - i >= min_run) {
      children.contents[out++] = gather({children.contents + i, end - i}, language, true);
      i = end;
    } else {
      while (i < end) children.contents[out++] = children.contents[i++];
    }
  }
  children.size = out;
}

}  // namespace
}  // namespace quarnel::ts_runtime

extern "C" quarnel::ts_runtime::Subtree ts_subtree_new_node(TSSymbol symbol,
                                                            quarnel::ts_runtime::SubtreeArray* children,
                                                            unsigned production_id, const TSLanguage* language) {
  using namespace quarnel::ts_runtime;
  if (is_error_symbol(symbol)) {
    if (children->size > ERROR_GATHER) gather_error_children(*children, language);
  } else if (children->size > quarnel::RUNTIME_MAX_CHILDREN) {
    gather_extra_runs(*children, language, MIN_EXTRA_RUN);
    if (children->size > quarnel::RUNTIME_MAX_CHILDREN) gather_extra_runs(*children, language, 2);
  }
  return runtime_new_node()(symbol, children, production_id, language);
}

namespace quarnel {
bool wide_node_guard_active() { return true; }
}  // namespace quarnel

#else

namespace quarnel {
bool wide_node_guard_active() { return false; }
}  // namespace quarnel

#endif
