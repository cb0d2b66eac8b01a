// The tree-sitter runtime, built from its own sources (QUARNEL_TREE_SITTER_DIR,
// the release's lib/) as one translation unit, as its src/lib.c builds it:
// the same files in the same order. parser.c alone sees three functions
// replaced by the ones below; every other file, and every caller outside the
// runtime, gets the runtime's own. What changes, and why:
//
// 1. Error recovery (ts_subtree_new_error_node -> quarnel_new_error_node):
//    an ERROR node that grows by a child or two per recovered token is
//    gathered into a hidden error-repeat node, so n recoveries cost n steps
//    instead of n^2 (deeply nested text where the grammar allows no nesting
//    took minutes).
// 2. Parse table entries (ts_language_table_entry -> quarnel_table_entry,
//    also behind language.h's inline ts_language_actions and
//    ts_language_has_reduce_action, which parser.c calls): a repetition shift
//    that follows another action is left out, so that the pieces of a
//    repetition are no longer fragile and an incremental parse reuses them.
// 3. Rebalancing of repetitions (ts_subtree_compress ->
//    quarnel_subtree_compress): a moved node gets the parse state where it
//    now starts, so that the reused pieces of 2. fit where the parser stands.
//
// Nothing else of the runtime differs from the release. Details follow each
// replacement.
//
// Error recovery. When the parser recovers from an error, it pops the trees skipped since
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

// Parse table entries. A repetition (`repeat(x)`) is a hidden node built as a left-leaning chain
// `r -> r r | x` and rebalanced after the parse. Where the parser has just
// built `r r` and the next item may follow, the table holds two actions: the
// reduction, and a shift marked as a repetition, which the parser never
// takes. The runtime marks every node it reduces under more than one action
// as fragile, a node no later parse reuses: so every piece of every
// repetition was fragile, and an incremental parse went down to the items and
// pushed them one by one: a keystroke in a module of 80,000 fields pushed
// 80,000 fields and built the chain again. Below, the parser's view of a
// table entry leaves out a repetition shift that follows another action,
// which changes nothing but the fragility of those reductions; and the
// rebalancing gives each node it moves the parse state where the node now
// starts (its first child's), so that a piece of a repetition is reused
// where the parser stands in the state the piece starts in, as any node is.
// An edit then re-parses the edited item and pushes O(log n) pieces.
static void quarnel_table_entry(const TSLanguage *self, TSStateId state, TSSymbol symbol, TableEntry *result) {
  ts_language_table_entry(self, state, symbol, result);
  if (result->action_count > 1) {
    const TSParseAction *last = &result->actions[result->action_count - 1];
    if (last->type == TSParseActionTypeShift && last->shift.repetition) result->action_count--;
  }
}

// Rebalancing of repetitions: ts_subtree_compress, which rotates the left spine of a repetition, with the
// parse state of each moved node set from its new first child (the one line
// marked below).
static void quarnel_subtree_compress(MutableSubtree self, unsigned count, const TSLanguage *language,
                                     MutableSubtreeArray *stack) {
  unsigned initial_stack_size = stack->size;

  MutableSubtree tree = self;
  TSSymbol symbol = tree.ptr->symbol;
  for (unsigned i = 0; i < count; i++) {
    if (tree.ptr->ref_count > 1 || tree.ptr->child_count < 2) break;

    MutableSubtree child = ts_subtree_to_mut_unsafe(ts_subtree_children(tree)[0]);
    if (child.data.is_inline || child.ptr->child_count < 2 || child.ptr->ref_count > 1 ||
        child.ptr->symbol != symbol)
      break;

    MutableSubtree grandchild = ts_subtree_to_mut_unsafe(ts_subtree_children(child)[0]);
    if (grandchild.data.is_inline || grandchild.ptr->child_count < 2 || grandchild.ptr->ref_count > 1 ||
        grandchild.ptr->symbol != symbol)
      break;

    ts_subtree_children(tree)[0] = ts_subtree_from_mut(grandchild);
    ts_subtree_children(child)[0] = ts_subtree_children(grandchild)[grandchild.ptr->child_count - 1];
    ts_subtree_children(grandchild)[grandchild.ptr->child_count - 1] = ts_subtree_from_mut(child);
    array_push(stack, tree);
    tree = grandchild;
  }

  while (stack->size > initial_stack_size) {
    tree = array_pop(stack);
    MutableSubtree child = ts_subtree_to_mut_unsafe(ts_subtree_children(tree)[0]);
    MutableSubtree grandchild = ts_subtree_to_mut_unsafe(ts_subtree_children(child)[child.ptr->child_count - 1]);
    // The moved node now starts where its first child does. A node's state
    // is where the parser stood at its start; a token's may be another one
    // of the same lexing (a token reused across states), so a node moved
    // onto a token gets no state and is not reused whole.
    const Subtree first = ts_subtree_children(grandchild)[0];
    grandchild.ptr->parse_state = ts_subtree_child_count(first) > 0 ? ts_subtree_parse_state(first) : TS_TREE_STATE_NONE;
    ts_subtree_summarize_children(grandchild, language);
    ts_subtree_summarize_children(child, language);
    ts_subtree_summarize_children(tree, language);
  }
}

// language.h's inline helpers over ts_language_table_entry, as parser.c
// calls them, reading the entry through quarnel_table_entry. They were
// compiled with language.c, above, before the redirection below, so they
// are redirected themselves.
static inline const TSParseAction *quarnel_language_actions(const TSLanguage *self, TSStateId state,
                                                            TSSymbol symbol, uint32_t *count) {
  TableEntry entry;
  quarnel_table_entry(self, state, symbol, &entry);
  *count = entry.action_count;
  return entry.actions;
}

static inline bool quarnel_language_has_reduce_action(const TSLanguage *self, TSStateId state, TSSymbol symbol) {
  TableEntry entry;
  quarnel_table_entry(self, state, symbol, &entry);
  return entry.action_count > 0 && entry.actions[0].type == TSParseActionTypeReduce;
}

// Only the parser's own calls are redirected: every call of parser.c to
// ts_language_table_entry, directly or through the two helpers above.
#define ts_subtree_new_error_node quarnel_new_error_node
#define ts_language_table_entry quarnel_table_entry
#define ts_language_actions quarnel_language_actions
#define ts_language_has_reduce_action quarnel_language_has_reduce_action
#define ts_subtree_compress quarnel_subtree_compress
#include "parser.c"
#undef ts_subtree_compress
#undef ts_language_has_reduce_action
#undef ts_language_actions
#undef ts_language_table_entry
#undef ts_subtree_new_error_node

#include "query.c"
#include "stack.c"
#include "subtree.c"
#include "tree_cursor.c"
#include "tree.c"
#include "wasm_store.c"
