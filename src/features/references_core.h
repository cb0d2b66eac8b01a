#pragma once

// The symbol under the cursor and every place of the document that refers to
// it. A symbol is resolved in one module's symbol table; locals, parameters
// and labels belong to the function around them (named by the function's
// start byte), so that equal names in different functions stay apart.

#include <tree_sitter/api.h>

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "features/reference_index.h"
#include "features/reference_sites.h"
#include "features/request_context.h"
#include "parser/symbol_table.h"
#include "utils/index_kind.h"
#include "utils/position.h"

namespace quarnel {

enum class SymbolRefKind : std::uint8_t {
  None,
  Function,
  Global,
  Table,
  Memory,
  Type,
  Tag,
  Data,
  Elem,
  Local,
  Param,
  Label,
  Field,
};

// The symbol under the cursor.
struct SymbolRef {
  SymbolRefKind kind = SymbolRefKind::None;
  // Items: the index in their index space. Param: the parameter's own index.
  // Local: the number of parameters plus the local's own index. Field: the
  // field's index within its struct.
  std::uint64_t index = 0;
  // Local, Param, Label: the start byte of the enclosing function.
  std::uint64_t function_key = 0;
  // Label: the first line of the labelled block.
  std::uint32_t line = 0;
  // Label of a block without a name: its start byte, which tells it apart
  // from other unnamed blocks on the same line.
  std::optional<std::uint64_t> block_start;
  // Field: the index of its struct type.
  std::uint64_t type_index = 0;
  // The name with its "$", when the symbol has one.
  std::optional<std::string> name;
};

// The value of a word made only of the digits "0" to "9", when it fits in 64
// bits; none for any other word (hexadecimal numbers included).
std::optional<std::uint64_t> decimal_word_value(std::string_view word);

// The name or number under the cursor: the whole text of a "$" identifier
// token at the position (it may hold characters a word does not: "$t0'"),
// else the word at the position. `node` is the deepest node there.
std::optional<std::string> cursor_word(std::string_view text, const std::optional<TSNode>& node, const Cursor& cursor);

// True when `range` lies within `outer` (both ends inclusive; lines first,
// characters on equal lines).
bool range_within(const Range& range, const Range& outer);

// True when a reference that starts at `start_byte` lies in the function of
// `function_key`.
bool in_function(const SymbolTable& table, std::uint64_t start_byte, std::uint64_t function_key);

// The symbol at the cursor, resolved in the module's table.
SymbolRef symbol_at_position(const RequestContext& at);

// The symbol that index `n` names in the space `kind` at the cursor; label
// depths count the blocks around the cursor.
SymbolRef symbol_by_index(std::uint64_t n, IndexKind kind, const RequestContext& at);

// Appends a label entry for every block around the byte offset, outermost
// first. A catch clause or "delegate" at the offset does not count its own
// try.
void enclosing_block_labels(TSNode node, std::string_view text, std::uint64_t offset, std::vector<LabelEntry>& labels);

// How a search goes through a document's reference sites: only the sites the
// index offers for the symbol, or every site (the plain scan that the index
// must agree with).
enum class SiteSearch : std::uint8_t { Candidates, Every };

// The ranges of every reference to `symbol` among the sites of `index`, in
// no particular order.
void collect_references(const ReferenceIndex& index, const SymbolRef& symbol, std::string_view text,
                        const SymbolTable& table, SiteSearch search, std::vector<Range>& ranges);

// The range of the name that declares the symbol, when it has one; within
// `module_range` when that is given.
std::optional<Range> declaration_range(const SymbolRef& symbol, const SymbolTable& table, const TSTree* tree,
                                       const std::optional<Range>& module_range);

// The references to `symbol` in the document of `at` (through the
// document's index of reference sites, or one built for the call), sorted by
// start and without repeats; the declaration's name first in its place when
// asked for; only those within `module_range` when it is given.
std::vector<Range> reference_ranges(const SymbolRef& symbol, const RequestContext& at, bool include_declaration,
                                    const std::optional<Range>& module_range,
                                    SiteSearch search = SiteSearch::Candidates);

// The references to the symbol at the cursor, sorted by start and without
// repeats; the declaration's name first in its place when asked for; in a
// document of two or more modules only those within the module at the cursor.
std::vector<Range> references(const RequestContext& at, bool include_declaration);

}  // namespace quarnel
