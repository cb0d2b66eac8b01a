/*
 * Pins down the instruction arity table through lookup_instruction_arity and
 * INSTRUCTION_ARITY_TABLE.rows(). One test takes a representative of each group of identical rows
 * and proves the groups cover all 304 rows. Others check row counts per operand class, the closed
 * set of immediate descriptions and the range rules of every row. The rest cover strictly
 * ascending byte order of names, exact-match lookup with stable row addresses, and threads racing
 * for the first lookup seeing one table. Editing a row means updating group sizes and class counts
 * together.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <barrier>
#include <cstdint>
#include <map>
#include <set>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "diagnostics_core/arity.h"

namespace quarnel {
namespace {

// Factory aliases, so expected rows read Fixed(n) and Variable(); a Variable row keeps count 0, as
// checked further down.
constexpr auto Fixed = OperandArity::Fixed;
constexpr auto Variable = OperandArity::Variable;

struct GroupCase {
  std::string_view mnemonic;
  // Written in aggregate order: operand arity, immediates description, minimum and maximum
  // immediates, results; the br_table test confirms the order field by field.
  InstrArity expected;
  // How many rows carry exactly these values.
  std::size_t group_size;
};

// One mnemonic per group of identical rows; where a group holds a row that
// looks irregular next to its neighbours, that row is the one picked.
const GroupCase GROUP_CASES[] = {
    {"global.get", {Fixed(0), "index", 1, 1, 1}, 2},
    {"global.set", {Fixed(1), "index", 1, 1, 0}, 2},
    {"local.tee", {Fixed(1), "index", 1, 1, 1}, 1},
    {"br_on_non_null", {Variable(), "label index", 1, 1, 0}, 3},
    {"br_on_null", {Variable(), "label index", 1, 1, 1}, 1},
    {"br_table", {Variable(), "label indices", 1, UNBOUNDED_IMMEDIATES, 0}, 1},
    {"call", {Variable(), "function index", 1, 1, 0}, 2},
    {"return_call_ref", {Variable(), "type index", 1, 1, 0}, 4},
    {"struct.new", {Variable(), "type index", 1, 1, 1}, 1},
    {"array.new_fixed", {Variable(), "type index and length", 2, 2, 1}, 1},
    {"throw", {Variable(), "tag index", 1, 1, 0}, 1},
    {"return", {Variable(), "", 0, 0, 0}, 1},
    {"atomic.fence", {Fixed(0), "", 0, 0, 0}, 3},
    {"f64.const", {Fixed(0), "literal value", 1, 1, 1}, 4},
    {"throw_ref", {Fixed(1), "", 0, 0, 0}, 2},
    {"select", {Fixed(3), "", 0, 0, 1}, 1},
    {"ref.eq", {Fixed(2), "", 0, 0, 1}, 77},
    {"ref.as_non_null", {Fixed(1), "", 0, 0, 1}, 68},
    {"memory.size", {Fixed(0), "optional memory index", 0, 1, 1}, 1},
    {"memory.grow", {Fixed(1), "optional memory index", 0, 1, 1}, 22},
    {"i64.atomic.store32", {Fixed(2), "optional memory index", 0, 1, 0}, 16},
    {"memory.atomic.notify", {Fixed(2), "optional memory index", 0, 1, 1}, 43},
    {"memory.atomic.wait32", {Fixed(3), "optional memory index", 0, 1, 1}, 9},
    {"memory.fill", {Fixed(3), "optional memory index", 0, 1, 0}, 1},
    {"memory.copy", {Fixed(3), "optional dest and src memory indices", 0, 2, 0}, 1},
    {"memory.init", {Fixed(3), "data index and optional memory index", 1, 2, 0}, 1},
    {"data.drop", {Fixed(0), "data index", 1, 1, 0}, 1},
    {"struct.new_default", {Fixed(0), "type index", 1, 1, 1}, 1},
    {"struct.get_u", {Fixed(1), "type and field index", 2, 2, 1}, 3},
    {"struct.set", {Fixed(2), "type and field index", 2, 2, 0}, 1},
    {"array.get_s", {Fixed(2), "type index", 1, 1, 1}, 4},
    {"ref.cast_null", {Fixed(1), "type index", 1, 1, 1}, 4},
    {"array.new_data", {Fixed(2), "type and data index", 2, 2, 1}, 1},
    {"array.new_elem", {Fixed(2), "type and elem index", 2, 2, 1}, 1},
    {"array.set", {Fixed(3), "type index", 1, 1, 0}, 1},
    {"array.fill", {Fixed(4), "type index", 1, 1, 0}, 1},
    {"array.copy", {Fixed(5), "dest and src type index", 2, 2, 0}, 1},
    {"array.init_data", {Fixed(4), "type and data index", 2, 2, 0}, 1},
    {"array.init_elem", {Fixed(4), "type and elem index", 2, 2, 0}, 1},
    {"br_on_cast_fail", {Fixed(1), "label, source and target type", 3, 3, 0}, 2},
    {"rethrow", {Fixed(0), "label index", 1, 1, 0}, 1},
    {"table.get", {Fixed(1), "table index", 1, 1, 1}, 1},
    {"table.set", {Fixed(2), "table index", 1, 1, 0}, 1},
    {"table.size", {Fixed(0), "table index", 1, 1, 1}, 1},
    {"table.grow", {Fixed(2), "table index", 1, 1, 1}, 1},
    {"table.fill", {Fixed(3), "table index", 1, 1, 0}, 1},
    {"table.copy", {Fixed(3), "dest and src table index", 2, 2, 0}, 1},
    {"table.init", {Fixed(3), "table and elem index", 2, 2, 0}, 1},
    {"elem.drop", {Fixed(0), "elem index", 1, 1, 0}, 1},
    {"ref.null", {Fixed(0), "type", 1, 1, 1}, 1},
    {"ref.func", {Fixed(0), "function index", 1, 1, 1}, 1},
    {"ref.extern", {Fixed(0), "externref index", 1, 1, 1}, 1},
};

TEST(ArityTable, OneMnemonicPerGroupHasItsGroupsValues) {
  std::size_t total = 0;
  for (const GroupCase& c : GROUP_CASES) {
    SCOPED_TRACE(std::string(c.mnemonic));
    const InstrArity* row = lookup_instruction_arity(c.mnemonic);
    ASSERT_NE(row, nullptr);
    EXPECT_EQ(*row, c.expected);
    auto rows = INSTRUCTION_ARITY_TABLE.rows();
    // Counting over the whole table, not just the picked row, is what ties a mnemonic to its group
    // size; a row edited away from its group shows up as a count mismatch here.
    auto same = std::count_if(rows.begin(), rows.end(),
                              [&](const ArityRow& r) { return r.arity == c.expected; });
    EXPECT_EQ(static_cast<std::size_t>(same), c.group_size);
    // The group sizes sum to 304, the table size; that equality proves coverage only while no two
    // cases share an expected value, since a repeated value would count its rows twice.
    total += c.group_size;
  }
  // Every row belongs to one of the groups above.
  EXPECT_EQ(total, INSTRUCTION_ARITY_TABLE.rows().size());
}

TEST(ArityTable, RowCountsPerOperandClass) {
  std::map<std::string, std::size_t> counts;
  for (const ArityRow& r : INSTRUCTION_ARITY_TABLE.rows()) {
    const OperandArity& op = r.arity.operands;
    // Keys such as "Fixed(2)" go into an ordered map, so the comparison below fails on a changed
    // count and also on a class with no entry, such as a new Fixed(6).
    counts[op.is_fixed() ? "Fixed(" + std::to_string(op.count) + ")" : "Variable"]++;
  }
  // These add up to 304, matching the size check, and the 15 Variable rows match the Variable
  // groups above: 3 + 1 + 1 + 2 + 4 + 1 + 1 + 1 + 1.
  const std::map<std::string, std::size_t> expected = {
      {"Fixed(0)", 18}, {"Fixed(1)", 105}, {"Fixed(2)", 145}, {"Fixed(3)", 17},
      {"Fixed(4)", 3},  {"Fixed(5)", 1},   {"Variable", 15},
  };
  EXPECT_EQ(counts, expected);
  EXPECT_EQ(INSTRUCTION_ARITY_TABLE.rows().size(), 304u);
}

TEST(ArityTable, DescriptionsAndCountsStayInTheirRanges) {
  const std::set<std::string_view> descriptions = {
      "index", "label index", "label indices", "function index", "type index", "literal value",
      "optional memory index", "type and field index", "type index and length",
      "type and data index", "type and elem index", "dest and src type index",
      "label, source and target type", "tag index", "optional dest and src memory indices",
      "data index and optional memory index", "data index", "table index",
      "dest and src table index", "table and elem index", "elem index", "type",
      "externref index"};
  // A literal written twice would merge silently in the set, so the size pins all 23 as distinct.
  ASSERT_EQ(descriptions.size(), 23u);
  std::set<std::string_view> used;
  for (const ArityRow& r : INSTRUCTION_ARITY_TABLE.rows()) {
    SCOPED_TRACE(std::string(r.name));
    const InstrArity& a = r.arity;
    EXPECT_LE(a.results, 1u);
    EXPECT_LE(a.min_immediates, a.max_immediates);
    // The description is empty exactly when no immediate is allowed: memory.size has minimum 0 but
    // maximum 1, so it still carries its text.
    EXPECT_EQ(a.immediates.empty(), a.max_immediates == 0);
    if (!a.operands.is_fixed()) {
      EXPECT_EQ(a.operands.count, 0u);
    }
    if (!a.immediates.empty()) {
      EXPECT_TRUE(descriptions.contains(a.immediates));
      used.insert(a.immediates);
    }
  }
  // Equality both limits rows to these descriptions and fails on a description that no row uses
  // any more.
  EXPECT_EQ(used, descriptions);
}

TEST(ArityTable, NamesAreUniqueAndSortedByBytes) {
  auto rows = INSTRUCTION_ARITY_TABLE.rows();
  for (std::size_t i = 1; i < rows.size(); ++i) {
    // Strictly ascending: sorted and no name twice.
    EXPECT_LT(rows[i - 1].name, rows[i].name) << "at row " << i;
  }
  // Byte order: "_" (0x5F) sorts before lower-case letters, and a prefix
  // before its extensions.
  auto pos = [&](std::string_view name) {
    auto it = std::find_if(rows.begin(), rows.end(), [&](const ArityRow& r) { return r.name == name; });
    return it - rows.begin();
  };
  EXPECT_LT(pos("br"), pos("br_if"));
  EXPECT_LT(pos("br_table"), pos("call"));
  // std::string_view compares chars as unsigned bytes. The two names first differ at '.' (0x2E)
  // against '1' (0x31), so the shorter dotted name comes first.
  EXPECT_LT(pos("i32.atomic.rmw.add"), pos("i32.atomic.rmw16.add_u"));
  EXPECT_LT(pos("struct.get"), pos("struct.get_s"));
}

TEST(ArityTable, BrTableHasNoUpperBound) {
  const InstrArity* row = lookup_instruction_arity("br_table");
  ASSERT_NE(row, nullptr);
  EXPECT_EQ(row->operands, Variable());
  EXPECT_EQ(row->immediates, "label indices");
  EXPECT_EQ(row->min_immediates, 1u);
  // The largest 64-bit unsigned value, which is what UNBOUNDED_IMMEDIATES equals in the br_table
  // group case.
  EXPECT_EQ(row->max_immediates, UINT64_C(18446744073709551615));
  EXPECT_EQ(row->results, 0u);
}

TEST(ArityTable, LookupIsExact) {
  const InstrArity* add = lookup_instruction_arity("i32.add");
  ASSERT_NE(add, nullptr);
  EXPECT_EQ(*add, (InstrArity{Fixed(2), "", 0, 0, 1}));
  // The same address on a repeat lookup: the result points into the table rather than at a copy.
  EXPECT_EQ(lookup_instruction_arity("i32.add"), add) << "rows do not move";

  // Near misses by case, surrounding whitespace, shorter or longer spelling and the empty string
  // must all return nullptr.
  for (std::string_view miss :
       {"I32.ADD", "I32.add", " i32.add", "i32.add ", "i32.add\n", "i32.ad", "i32.addx", "",
        // Structured control has no rows.
        "block", "loop", "if", "else", "end", "try_table",
        // Nor does SIMD.
        "i8x16.add", "v128.load", "v128.const", "i32x4.extract_lane", "f32x4.relaxed_madd"}) {
    EXPECT_EQ(lookup_instruction_arity(miss), nullptr) << "'" << miss << "'";
  }
  // First and last rows by byte order are found too.
  auto rows = INSTRUCTION_ARITY_TABLE.rows();
  // The boundary rows must resolve to the addresses of their own arity fields, not merely to equal
  // values.
  EXPECT_EQ(lookup_instruction_arity(rows.front().name), &rows.front().arity);
  EXPECT_EQ(lookup_instruction_arity(rows.back().name), &rows.back().arity);
  // Names sorting before the first row and after the last one.
  EXPECT_EQ(lookup_instruction_arity("!"), nullptr);
  // As an unsigned byte, 0xFF sorts after any character of a name, and '!' (0x21) sorts before
  // every lowercase letter.
  EXPECT_EQ(lookup_instruction_arity("\xff"), nullptr);
}

// ctest runs each test in a process of its own, so the threads here race for
// the very first lookup.
TEST(ArityTable, ConcurrentFirstLookupsSeeOneTable) {
  constexpr int THREADS = 8;
  // The barrier holds all eight threads until each has arrived, so their first lookups overlap
  // instead of running one after another.
  std::barrier start(THREADS);
  std::vector<const InstrArity*> seen(THREADS);
  std::vector<const ArityRow*> data(THREADS);
  std::vector<std::thread> threads;
  for (int i = 0; i < THREADS; ++i) {
    // Each thread writes only its own slot i, so the vectors need no lock; join below makes the
    // writes visible to the checks.
    threads.emplace_back([&, i] {
      start.arrive_and_wait();
      seen[i] = lookup_instruction_arity("memory.copy");
      // Equal data() pointers across threads show that one table storage was built, not one per
      // racing thread.
      data[i] = INSTRUCTION_ARITY_TABLE.rows().data();
    });
  }
  for (auto& t : threads) t.join();
  ASSERT_NE(seen[0], nullptr);
  for (int i = 1; i < THREADS; ++i) {
    EXPECT_EQ(seen[i], seen[0]);
    EXPECT_EQ(data[i], data[0]);
  }
  EXPECT_EQ(*seen[0], (InstrArity{Fixed(3), "optional dest and src memory indices", 0, 2, 0}));
}

}  // namespace
}  // namespace quarnel
