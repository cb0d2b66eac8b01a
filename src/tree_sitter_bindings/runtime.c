// The tree-sitter runtime, built from its own sources (QUARNEL_TREE_SITTER_DIR,
// the release's lib/) as one translation unit, as its src/lib.c builds it:
// the same files in the same order, with one change in the error recovery.
//
// When the parser recovers from an error, it pops the trees skipped since
// the error and the ERROR node already on the stack, copies that node's
// children and the popped trees into one array, and builds a new ERROR node
// of them, summarising every child again. On text that makes it recover
// once per token, such as nesting where the grammar allows none, the ERROR
// node grows by a child or two per recovery, so n recoveries cost n^2 steps
// (20,000 levels of blocks in a struct field's type: 21 s instead of 0.5 s;
// 70,000 levels: more than ten minutes). Below, an ERROR node that recovery
// would build with more than ERROR_GATHER children gets all but its last
// ERROR_KEEP children gathered into one hidden error-repeat node first: the
// node the runtime itself wraps skipped tokens in, which every reader of the
// tree sees through, so the ERROR node shows the same children in the same
// places. Each recovery then copies at most a few dozen children, and a
// gathering costs ERROR_GATHER steps once per ERROR_GATHER - ERROR_KEEP
// children.

#include "alloc.c"
#include "get_changed_ranges.c"
#include "language.c"
#include "lexer.c"
#include "node.c"

enum { ERROR_GATHER = 1024, ERROR_KEEP = 64 };

// ts_subtree_new_error_node with the gathering; it takes over the references
// of `children`, as that function does.
static Subtree quarnel_new_error_node(SubtreeArray *children, bool extra, const TSLanguage *language) {
  if (children->size > ERROR_GATHER) {
    const uint32_t gathered = children->size - ERROR_KEEP;
    SubtreeArray group = array_new();
    array_extend(&group, gathered, children->contents);
    Subtree node = ts_subtree_from_mut(ts_subtree_new_node(ts_builtin_sym_error_repeat, &group, 0, language));
    array_splice(children, 0, gathered, 1, &node);
  }
  return ts_subtree_new_error_node(children, extra, language);
}

// Only the parser's own calls are redirected.
#define ts_subtree_new_error_node quarnel_new_error_node
#include "parser.c"
#undef ts_subtree_new_error_node

#include "query.c"
#include "stack.c"
#include "subtree.c"
#include "tree_cursor.c"
#include "tree.c"
#include "wasm_store.c"
