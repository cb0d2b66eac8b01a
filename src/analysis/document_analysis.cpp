#include "analysis/document_analysis.h"

#include <algorithm>
#include <exception>
#include <future>
#include <thread>
#include <utility>

#include "diagnostics_core/diagnostics.h"
#include "diagnostics_core/module_analysis.h"
#include "diagnostics_core/module_findings.h"
#include "parser/module_symbols.h"
#include "parser/script_modules.h"
#include "parser/symbol_fingerprint.h"
#include "utils/fingerprint.h"
#include "utils/node.h"
#include "utils/origin.h"

namespace quarnel {

namespace {

// Whether a unit's checks count what the fields before it declare: every
// field but a function's.
bool counts_by_place(TSNode unit) {
  bool counts = false;
  for_each_child(unit, [&](TSNode field) {
    const std::string_view kind = node_kind(field);
    if (ts_node_is_named(field) && kind.starts_with("module_field_") && kind != "module_field_func") counts = true;
    return !counts;
  });
  return counts;
}

// The key of what a unit reads of the signature while its words are not
// read: no reading gives it.
constexpr std::uint64_t UNREAD = 0x9e3779b97f4a7c15ULL;

// What the checks of a unit read besides its text: what it reads of the
// signature (its own entries included), how the walk enters the units and
// what holds them, and for a unit that counts by place what the fields
// before it declare. Where its entries stand is not read.
std::uint64_t context_key(std::uint64_t reads, bool by_place, const UnitCounts& counts, const UnitLevel& level,
                          const ModuleLayout& layout) {
  Fingerprint f;
  f.add(reads);
  f.add(level.checked).add(level.also).add(level.state);
  f.add(node_kind(*layout.container)).add(layout.ancestors.size());
  if (by_place) f.add(counts.globals).add(counts.tables).add(counts.types);
  return f.value();
}

// Where `to` stands counted from `from` in `text`: rows from its row,
// columns on the first row from `from` (as function_checks.h counts), going
// on from `at`, where `from`..`begin` is already counted.
TSPoint advance_relative(std::string_view text, TSPoint at, std::size_t begin, std::size_t to) {
  const std::string_view part = text.substr(begin, to - begin);
  const std::size_t last = part.rfind('\n');
  if (last == std::string_view::npos) {
    at.column += static_cast<std::uint32_t>(part.size());
    return at;
  }
  at.row += static_cast<std::uint32_t>(std::count(part.begin(), part.end(), '\n'));
  at.column = static_cast<std::uint32_t>(part.size() - last - 1);
  return at;
}

TSPoint absolute_point(TSPoint point, TSPoint start) {
  point_to_absolute(point.row, point.column, Origin{.point = start});
  return point;
}

// The module node that starts at `start` below `root`; null when there is
// none.
TSNode module_node_at(TSNode root, std::uint32_t start) {
  TSNode node = ts_node_descendant_for_byte_range(root, start, start);
  while (!ts_node_is_null(node) && !(ts_node_start_byte(node) == start && node_kind(node) == "module"))
    node = ts_node_parent(node);
  return node;
}

// A function unit edited inside its own text, where it stood, since the
// previous analysis, whose checks it kept: the edit and where the old tree
// and the new one differ, for a check from those checks.
struct FunctionEdit {
  UnitEdit edit;
  TSRange changed{};
};

std::optional<FunctionEdit> function_edit(const AnalysisMemo& memo, const std::string* previous_text,
                                          const TSTree* previous_tree, std::size_t i, const UnitIdentity& id,
                                          TSNode unit, std::string_view text,
                                          const std::optional<TextDifference>& change) {
  const UnitMemo& before = memo.units[i];
  const UnitText& old = memo.texts[i];
  if (!before.checks || !change || !previous_text || !previous_tree || old.start != id.text.start ||
      old.start_point.row != id.text.start_point.row || old.start_point.column != id.text.start_point.column ||
      change->start < old.start || change->old_end > old.start + old.length || change->old_end > previous_text->size() ||
      change->new_end > text.size())
    return std::nullopt;
  const TSNode old_root = ts_tree_root_node(previous_tree);
  const TSNode old_walk = memo.module_start ? module_node_at(old_root, *memo.module_start) : old_root;
  if (ts_node_is_null(old_walk)) return std::nullopt;
  const ModuleLayout old_layout = module_layout(old_walk);
  if (old_layout.units.size() != memo.units.size() || ts_node_start_byte(old_layout.units[i]) != old.start)
    return std::nullopt;
  const std::string_view old_text = *previous_text;
  const std::size_t base = old.start;
  TSInputEdit relative{};
  relative.start_byte = static_cast<std::uint32_t>(change->start - base);
  relative.old_end_byte = static_cast<std::uint32_t>(change->old_end - base);
  relative.new_end_byte = static_cast<std::uint32_t>(change->new_end - base);
  relative.start_point = advance_relative(text, TSPoint{}, base, change->start);
  relative.old_end_point = advance_relative(old_text, relative.start_point, change->start, change->old_end);
  relative.new_end_point = advance_relative(text, relative.start_point, change->start, change->new_end);
  TSInputEdit absolute = relative;
  absolute.start_byte += static_cast<std::uint32_t>(base);
  absolute.old_end_byte += static_cast<std::uint32_t>(base);
  absolute.new_end_byte += static_cast<std::uint32_t>(base);
  absolute.start_point = absolute_point(relative.start_point, old.start_point);
  absolute.old_end_point = absolute_point(relative.old_end_point, old.start_point);
  absolute.new_end_point = absolute_point(relative.new_end_point, old.start_point);
  FunctionEdit out;
  out.edit.previous = before.checks.get();
  out.edit.edit = relative;
  out.changed = changed_body_items(old_layout.units[i], unit, absolute);
  return out;
}

// The checks of a unit whose findings cannot be taken from the previous
// analysis. `edited`, when set, is its previous version's checks and the
// edit of its text since: a function's checks start from the checkpoint
// before the edit.
CheckedUnit check_unit_again(const UnitInput& input, const ModuleSignature& signature,
                             std::optional<FunctionEdit> edited) {
  if (!edited) return check_unit_kept(input, signature);
  edited->edit.changed = std::span<const TSRange>(&edited->changed, 1);
  return check_unit_kept(input, signature, &edited->edit);
}

// A unit whose findings cannot be taken from the previous analysis.
struct PendingUnit {
  std::size_t unit;
  std::optional<FunctionEdit> edited;
};

// Below this many bytes of units to check, one thread checks them all.
constexpr std::size_t PARALLEL_CHECK_BYTES = 256 * 1024;
constexpr unsigned PARALLEL_CHECK_THREADS = 4;

// Calls check on every pending unit (or module), each once. The checks of
// distinct units share nothing they write (each fills its own unit's memo)
// and read the tree, the text and the signature only; many bytes of them
// are split into runs of about equal size, one per thread.
template <typename Item, typename Check, typename Size>
void check_pending(std::vector<Item>& pending, Check&& check, Size&& size) {
  std::size_t total = 0;
  for (const Item& p : pending) total += size(p);
  const unsigned threads = std::min(PARALLEL_CHECK_THREADS, std::max(1u, std::thread::hardware_concurrency()));
  if (threads < 2 || total < PARALLEL_CHECK_BYTES || pending.size() < 2) {
    for (Item& p : pending) check(p);
    return;
  }
  // Runs of consecutive units of about total / threads bytes each.
  std::vector<std::size_t> bounds{0};
  std::size_t run = 0;
  for (std::size_t k = 0; k < pending.size(); ++k) {
    run += size(pending[k]);
    if (run * threads >= total && bounds.size() < threads && k + 1 < pending.size()) {
      bounds.push_back(k + 1);
      run = 0;
    }
  }
  bounds.push_back(pending.size());
  std::vector<std::future<void>> others;
  for (std::size_t r = 1; r + 1 < bounds.size(); ++r)
    others.push_back(std::async(std::launch::async, [&, from = bounds[r], to = bounds[r + 1]] {
      for (std::size_t k = from; k < to; ++k) check(pending[k]);
    }));
  std::exception_ptr failed;
  try {
    for (std::size_t k = bounds[0]; k < bounds[1]; ++k) check(pending[k]);
  } catch (...) {
    failed = std::current_exception();
  }
  // Every run ends before the units' memo is read; the first failure is
  // rethrown.
  for (std::future<void>& other : others) {
    try {
      other.get();
    } catch (...) {
      if (!failed) failed = std::current_exception();
    }
  }
  if (failed) std::rethrow_exception(failed);
}

// A fingerprint of what a unit's reading gives the signature: its entries
// without positions and body facts.
std::uint64_t reading_key(const UnitSymbols* reading) {
  Fingerprint f;
  if (!reading) return f.value();
  add_entries(f, reading->types);
  add_entries(f, reading->imported_functions);
  add_entries(f, reading->functions);
  add_entries(f, reading->imported_globals);
  add_entries(f, reading->globals);
  add_entries(f, reading->imported_tables);
  add_entries(f, reading->tables);
  add_entries(f, reading->imported_memories);
  add_entries(f, reading->memories);
  add_entries(f, reading->imported_tags);
  add_entries(f, reading->tags);
  add_entries(f, reading->data);
  add_entries(f, reading->elems);
  return f.value();
}

// Whether the signature is the previous one without reading it: the same
// units, those of another text read to the same entries and declarations,
// no repaired fields (whose repair marks entries of the table).
bool same_signature_readings(const AnalysisMemo* memo, std::span<const UnitIdentity> ids,
                             std::span<const std::shared_ptr<const UnitSymbols>> readings,
                             std::span<const UnitDeclarations* const> declared, const FieldRecovery* recovery) {
  if (!memo || !memo->signature || memo->repaired || recovery || memo->units.size() != ids.size()) return false;
  for (std::size_t i = 0; i < ids.size(); ++i) {
    const UnitMemo& before = memo->units[i];
    if (ids[i].previous == i && readings[i] == before.symbols) continue;
    if (declared[i] != before.declarations.get()) return false;
    if (readings[i] == before.symbols) continue;
    if (!readings[i] || !before.symbols || readings[i]->reads_implicit_types || before.symbols->reads_implicit_types ||
        reading_key(readings[i].get()) != reading_key(before.symbols.get()))
      return false;
  }
  return true;
}

// The previous table followed through a change inside one unit that
// defines one function (follow_function_unit), when every other unit is
// the previous one in its place and the text before the unit is the same
// (so is the function's doc comment); `readings` then get the unit's new
// reading.
std::optional<SymbolTable> follow_one_unit(const AnalysisMemo* memo, const ModuleSymbols* previous,
                                           const std::optional<TextDifference>& change,
                                           std::span<const UnitIdentity> ids, const ModuleLayout& layout,
                                           std::string_view text,
                                           std::vector<std::shared_ptr<const UnitSymbols>>& readings) {
  const std::size_t n = ids.size();
  if (!memo || !change || !previous || memo->units.size() != n) return std::nullopt;
  std::optional<std::size_t> edited;
  for (std::size_t i = 0; i < n; ++i) {
    if (ids[i].previous == i) continue;
    if (edited) return std::nullopt;
    edited = i;
  }
  // The units other than the edited one stand where they stood up to some
  // unit, and from that unit on moved as one edit moves them: every
  // position from that unit's start on moves with it.
  auto same_place = [&](std::size_t i) {
    const UnitText& before = memo->texts[i];
    return before.start == ids[i].text.start && before.start_point.row == ids[i].text.start_point.row &&
           before.start_point.column == ids[i].text.start_point.column;
  };
  std::size_t from = 0;
  while (from < n && (from == edited || same_place(from))) ++from;
  if (edited && from <= *edited) return std::nullopt;
  TSInputEdit moved{};
  if (from < n) {
    moved.start_byte = moved.old_end_byte = static_cast<std::uint32_t>(memo->texts[from].start);
    moved.new_end_byte = static_cast<std::uint32_t>(ids[from].text.start);
    moved.start_point = moved.old_end_point = memo->texts[from].start_point;
    moved.new_end_point = ids[from].text.start_point;
    for (std::size_t i = from; i < n; ++i) {
      if (i == edited) continue;
      const TSPoint point = shift_point(memo->texts[i].start_point, moved);
      if (memo->texts[i].start + moved.new_end_byte - moved.old_end_byte != ids[i].text.start ||
          point.row != ids[i].text.start_point.row || point.column != ids[i].text.start_point.column)
        return std::nullopt;
    }
  }
  if (!edited) {
    // Only the blanks between units changed. A comment between the last
    // field and the change may have come nearer to the next function, or
    // gone further: its doc comment is read again.
    std::size_t next = 0;
    while (next < n && ids[next].text.start < change->start) ++next;
    for (std::size_t k = next; k-- > 0;) {
      const std::string_view kind = node_kind(layout.units[k]);
      if (kind == "module_field") break;
      if (kind == "comment_line" || kind == "comment_block") return std::nullopt;
    }
    if (from == n) return previous->table;
    return moved_symbol_table(previous->table, moved);
  }
  if (!memo->units[*edited].symbols || change->start < ids[*edited].text.start) return std::nullopt;
  const std::size_t r = *edited;
  std::shared_ptr<const UnitSymbols> reading;
  std::optional<SymbolTable> table =
      follow_function_unit(previous->table, layout.units[r], text, *memo->units[r].symbols,
                           memo->texts[r].start, moved, reading);
  if (table) readings[r] = std::move(reading);
  return table;
}

// One module analysed unit by unit, from what its last analysis kept.
struct ModuleJob {
  const TSTree* tree = nullptr;
  std::string_view text;
  const FieldRecovery* recovery = nullptr;
  ModuleLayout layout;
  // The module's previous analysis and symbol table, and how the text
  // changed since (none: every unit's text is read).
  const AnalysisMemo* memo = nullptr;
  const ModuleSymbols* previous = nullptr;
  std::optional<TextDifference> change;
  // The text and tree of the previous analysis, where its units stood (null:
  // none kept), and those the memo keeps for the next one, for a check from
  // a function's checkpoints (null: the document's memo keeps them).
  const std::string* previous_text = nullptr;
  const TSTree* previous_tree = nullptr;
  std::shared_ptr<const std::string> owner;
  std::shared_ptr<const TSTree> owner_tree;
  // Where the module stands in a script; none in a document of one module.
  const ScriptPlace* place = nullptr;
  // Whether its findings are published (else only its table is read).
  bool checked = true;
  // Raised when nobody waits for the analysis any more.
  const StopFlag* stop = nullptr;
};

// Most units of a module of many small fields read no words and find
// nothing: those share one empty block each instead of holding their own.
std::shared_ptr<const UnitWords> shared_words(UnitWords words) {
  static const auto none = std::make_shared<const UnitWords>();
  if (words == UnitWords{}) return none;
  return std::make_shared<const UnitWords>(std::move(words));
}

std::shared_ptr<const UnitFindings> shared_findings(UnitFindings findings) {
  static const auto none = std::make_shared<const UnitFindings>();
  if (findings.empty()) return none;
  return std::make_shared<const UnitFindings>(std::move(findings));
}

struct ModuleOutcome {
  ModuleSymbols symbols;
  std::vector<DiagnosticRecord> semantic;
  std::shared_ptr<AnalysisMemo> memo;
  // Where its units stand, and which previous unit each is.
  std::vector<PiecePlace> places;
  std::vector<std::optional<std::size_t>> same;
  std::size_t units = 0;
  std::size_t reused_units = 0;
  std::size_t resumed_units = 0;
};

// The module of `job` analysed unit by unit; none when its table cannot be
// put together from its units (the caller then analyses the document
// whole).
std::optional<ModuleOutcome> analyse_module_units(const ModuleJob& job) {
  const ModuleLayout& layout = job.layout;
  const std::string_view text = job.text;
  const std::size_t n = layout.units.size();
  const AnalysisMemo* memo = job.memo;
  // A repaired text differs from the document where the repairs are, which
  // the change does not tell: every unit's text is read then.
  std::optional<TextDifference> change = job.change;
  if (!memo || memo->repaired || job.recovery) change.reset();
  const std::vector<UnitIdentity> ids =
      identify_units(layout.units, text, memo ? std::span<const UnitText>(memo->texts) : std::span<const UnitText>(),
                     change);
  auto earlier = [&](std::size_t i) -> const UnitMemo* {
    return memo && ids[i].previous ? &memo->units[*ids[i].previous] : nullptr;
  };

  ModuleOutcome out;
  auto next = std::make_shared<AnalysisMemo>();
  next->repaired = job.recovery != nullptr;
  next->text = job.owner;
  next->tree = job.owner_tree;
  if (node_kind(layout.walk_start) == "module") next->module_start = ts_node_start_byte(layout.walk_start);
  next->texts.reserve(n);
  for (const UnitIdentity& id : ids) next->texts.push_back(id.text);
  next->units.resize(n);

  // The symbol table: the previous one followed through a change of one
  // function, or put together unit by unit.
  std::vector<std::shared_ptr<const UnitSymbols>> readings(n);
  for (std::size_t i = 0; i < n; ++i)
    if (const UnitMemo* unit = earlier(i)) readings[i] = unit->symbols;
  if (std::optional<SymbolTable> followed = follow_one_unit(memo, job.previous, change, ids, layout, text, readings)) {
    out.symbols = ModuleSymbols{std::move(*followed), node_range(*layout.container)};
    if (job.place) out.symbols.script = *job.place;
  } else {
    out.symbols = assemble_module_symbols(*layout.container, layout.units, text, job.recovery, readings, job.place);
  }
  stop_point(job.stop);
  if (readings.size() != n) return std::nullopt;
  const SymbolTable& table = out.symbols.table;

  // The declarations; a unit read again that declares what it declared
  // keeps its earlier declarations, so that the module-wide findings stay.
  const bool same_units = memo && memo->units.size() == n;
  std::vector<const UnitDeclarations*> declared(n);
  bool declarations_kept = same_units;
  for (std::size_t i = 0; i < n; ++i) {
    UnitMemo& unit = next->units[i];
    unit.symbols = readings[i];
    if (const UnitMemo* before = earlier(i)) {
      unit.declarations = before->declarations;
    } else {
      UnitDeclarations read = read_unit_declarations(layout.units[i], text);
      if (same_units && *memo->units[i].declarations == read) unit.declarations = memo->units[i].declarations;
      else unit.declarations = std::make_shared<const UnitDeclarations>(std::move(read));
    }
    declared[i] = unit.declarations.get();
    declarations_kept = declarations_kept && unit.declarations == memo->units[i].declarations;
  }

  // The reference index's pieces: a unit of the same text shares its piece.
  out.places.resize(n);
  out.same.resize(n);
  for (std::size_t i = 0; i < n; ++i) {
    out.places[i] = PiecePlace{ts_node_start_byte(layout.units[i]), ts_node_start_point(layout.units[i])};
    out.same[i] = ids[i].previous;
  }
  out.units = n;
  out.memo = next;
  // A module whose findings are not published keeps its table's readings
  // only: its checks run once they are.
  if (!job.checked) {
    for (const UnitIdentity& id : ids) out.reused_units += id.previous.has_value();
    return out;
  }

  const std::vector<UnitEntries> entries = unit_entries(declared);
  const std::vector<UnitCounts> counts = counts_before(declared);

  // The signature: the previous one while its fingerprint stays, or while
  // every unit read again read what it read before (then the table differs
  // from the previous one in positions and body facts only).
  if (same_signature_readings(memo, ids, readings, declared, job.recovery)) {
    next->signature_key = memo->signature_key;
    next->signature = memo->signature;
  } else {
    ModuleSignature facts = signature_facts(table, declared, entries);
    next->signature_key = signature_key(facts, table);
    if (memo && memo->signature && memo->signature_key == next->signature_key) {
      next->signature = memo->signature;
    } else {
      facts.table = signature_table(table);
      next->signature = std::make_shared<const ModuleSignature>(std::move(facts));
    }
  }
  const ModuleSignature& signature = *next->signature;

  const OutsideFindings outside = check_outside_units(layout, text, signature);
  // What each unit reads of the signature: the same as before for a unit
  // of the same text while the signature is the same.
  const bool same_signature = memo && memo->signature && memo->signature_key == next->signature_key;
  std::optional<std::uint64_t> shared;
  ReadsMemo reads_memo;
  std::vector<PendingUnit> pending;
  std::vector<const UnitFindings*> views(n);
  std::vector<Origin> origins(n);
  stop_point(job.stop);
  for (std::size_t i = 0; i < n; ++i) {
    stop_point(job.stop);
    UnitMemo& unit = next->units[i];
    const UnitMemo* before = earlier(i);
    unit.by_place = before ? before->by_place : counts_by_place(layout.units[i]);
    // A function that kept checkpoints, edited inside its own text while the
    // signature and its place stayed, is checked from its previous checks,
    // which read the same signature. Its words (a walk of the whole unit)
    // are read only once the signature changes: until then its key of what
    // it reads is one no reading gives, which stays while its text does.
    std::optional<FunctionEdit> edited;
    if (!before && same_units && same_signature && memo->units[i].checks &&
        context_key(memo->units[i].reads, unit.by_place, counts[i], outside.level, layout) ==
            memo->units[i].context)
      edited = function_edit(*memo, job.previous_text, job.previous_tree, i, ids[i], layout.units[i], text, change);
    if (edited) {
      unit.reads = UNREAD;
    } else if (before && same_signature) {
      unit.words = before->words;
      unit.reads = before->reads;
    } else {
      unit.words = before && before->words ? before->words : shared_words(read_unit_words(layout.units[i], text));
      if (!shared) shared = shared_signature_key(signature, table, reads_memo);
      const OwnEntries own{.functions = entries_of(table.functions, entries[i], Space::Functions),
                           .globals = entries_of(table.globals, entries[i], Space::Globals),
                           .types = entries_of(table.types, entries[i], Space::Types),
                           .placed_globals = entries_from(table.globals, counts[i].globals, declared[i]->globals),
                           .placed_tables = entries_from(table.tables, counts[i].tables, declared[i]->tables)};
      unit.reads =
          unit_reads_key(*unit.words, own, table, signature.declared, signature.type_bound, *shared, reads_memo);
    }
    unit.context = context_key(unit.reads, unit.by_place, counts[i], outside.level, layout);
    if (before && before->findings && before->context == unit.context) {
      unit.findings = before->findings;
      unit.checks = before->checks;
      ++out.reused_units;
    } else {
      out.resumed_units += edited.has_value();
      pending.push_back(PendingUnit{i, std::move(edited)});
    }
    origins[i] = origin_of(layout.units[i]);
  }
  // The units checked again, each on its own footing: many of them (a
  // document opened) on several threads, the results put in place in order.
  check_pending(pending, [&](PendingUnit& p) {
    stop_point(job.stop);
    CheckedUnit checked =
        check_unit_again(unit_input(layout, p.unit, text, outside.level, table, entries[p.unit], counts[p.unit]),
                         signature, std::move(p.edited));
    UnitMemo& unit = next->units[p.unit];
    unit.findings = shared_findings(std::move(checked.findings));
    unit.checks = std::move(checked.checks);
  }, [&](const PendingUnit& p) { return ts_node_end_byte(layout.units[p.unit]) - ts_node_start_byte(layout.units[p.unit]); });
  stop_point(job.stop);
  for (std::size_t i = 0; i < n; ++i) views[i] = next->units[i].findings.get();
  next->module_wide = declarations_kept && memo->module_wide
                          ? memo->module_wide
                          : std::make_shared<const std::vector<ModuleWideFindings>>(check_declarations(declared));
  append_module_findings(ModuleFindingsView{origins, views, entries, *next->module_wide, &outside.before,
                                            &outside.after},
                         out.semantic);
  return out;
}

// A document that is not one module of fields: analysed whole.
DocumentAnalysis analyse_whole(const TSTree* tree, std::string_view text, const FieldRecovery* recovery,
                               const StopFlag* stop) {
  DocumentAnalysis out;
  out.modules = collect_module_symbols(tree, text, recovery);
  stop_point(stop);
  out.semantic = compute_semantic_diagnostics(tree, text, out.modules);
  out.reference_index = std::make_shared<const ReferenceIndex>();
  return out;
}

// The text and tree a memo keeps, when the caller shares the analysis text.
struct Owner {
  std::shared_ptr<const std::string> text;
  std::shared_ptr<const TSTree> tree;
};
Owner owner_of(const TSTree* tree, std::string_view text, const FieldRecovery* recovery,
               std::shared_ptr<const std::string> owner) {
  Owner out;
  if (owner && !recovery && owner->data() == text.data() && owner->size() == text.size()) {
    out.text = std::move(owner);
    out.tree = std::shared_ptr<const TSTree>(ts_tree_copy(tree), [](const TSTree* t) { ts_tree_delete(const_cast<TSTree*>(t)); });
  }
  return out;
}

// The job of a module, without its previous analysis yet: the text and
// tree of the document's previous analysis, where every module's kept units
// stood (a module taken whole since stood where it stands there too).
ModuleJob module_job(const TSTree* tree, std::string_view text, const FieldRecovery* recovery, ModuleLayout layout,
                     const PreviousAnalysis& previous, const StopFlag* stop) {
  ModuleJob job;
  job.stop = stop;
  job.tree = tree;
  job.text = text;
  job.recovery = recovery;
  job.layout = std::move(layout);
  job.change = previous.change;
  if (previous.memo) {
    job.previous_text = previous.memo->text.get();
    job.previous_tree = previous.memo->tree.get();
  }
  return job;
}

// The modules of the previous analysis, each with its memo: a document of
// one module is one.
std::vector<ModuleMemo> previous_modules(const PreviousAnalysis& previous) {
  if (!previous.memo) return {};
  if (!previous.memo->modules.empty()) return previous.memo->modules;
  if (!previous.modules || previous.modules->size() != 1 || previous.memo->units.empty()) return {};
  // A document of one module: its memo serves the module that holds the
  // change (no node position is kept for it).
  return {ModuleMemo{UnitText{}, previous.memo, nullptr}};
}

// Every module of a document of several modules, or of a script, analysed
// on its own from its previous analysis: a module the change left before it
// is taken whole, the others unit by unit. Modules whose findings a script
// does not publish are read for their tables alone.
std::optional<DocumentAnalysis> analyse_modules(const TSTree* tree, std::string_view text,
                                                const FieldRecovery* recovery, const PreviousAnalysis& previous,
                                                std::shared_ptr<const std::string> owner, const StopFlag* stop) {
  const TSNode root = ts_tree_root_node(tree);
  std::vector<ScriptPlace> places;
  const std::vector<TSNode> nodes = document_module_nodes(root, text, &places);
  const std::size_t count = nodes.size();
  const std::vector<ModuleMemo> before = previous_modules(previous);
  const std::optional<TextDifference>& change = previous.change;
  // A module the change left before it is taken whole when the text is the
  // document's, before and now (a repair may change any module).
  const bool whole_allowed = change && !recovery && previous.memo && !previous.memo->repaired;
  const Owner kept = owner_of(tree, text, recovery, std::move(owner));
  // The previous module that stood where a module stands, moved as the
  // change moved it.
  auto previous_at = [&](std::uint64_t start, std::uint64_t length) -> std::optional<std::size_t> {
    auto it = std::lower_bound(before.begin(), before.end(), start,
                               [](const ModuleMemo& m, std::uint64_t at) { return m.node.start < at; });
    if (it == before.end() || it->node.start != start || it->node.length != length || it->node.error)
      return std::nullopt;
    return static_cast<std::size_t>(it - before.begin());
  };
  std::vector<bool> taken(before.size(), false);
  // For a module the change touched: the previous module that held the
  // change (starting where it starts when it starts before the change); a
  // document of one module serves the first module not found otherwise;
  // without a change, the module of the same place in the list.
  auto touched = [&](std::size_t i, std::uint64_t start) -> std::optional<std::size_t> {
    if (before.size() == 1 && !before.front().node.length) {
      if (taken[0]) return std::nullopt;
      return 0;
    }
    if (!change) {
      if (before.size() != count || taken[i]) return std::nullopt;
      return i;
    }
    for (std::size_t j = 0; j < before.size(); ++j) {
      const UnitText& b = before[j].node;
      if (taken[j] || b.start + b.length < change->start || b.start > change->old_end) continue;
      if (start < change->start && b.start != start) continue;
      return j;
    }
    return std::nullopt;
  };
  auto same_place = [&](std::size_t j, const ScriptPlace* place) {
    if (!previous.modules || j >= previous.modules->size()) return false;
    const std::optional<ScriptPlace>& was = (*previous.modules)[j].script;
    if (!place || !was) return !place && !was;
    return was->command == place->command && was->expected_failure == place->expected_failure;
  };

  struct Slot {
    std::optional<std::size_t> previous;
    bool whole = false;  // taken whole from the previous analysis
    std::optional<ModuleOutcome> outcome;
  };
  std::vector<Slot> slots(count);
  std::vector<std::size_t> analysed;
  for (std::size_t i = 0; i < count; ++i) {
    const TSNode node = nodes[i];
    const std::uint64_t start = ts_node_start_byte(node);
    const std::uint64_t length = ts_node_end_byte(node) - start;
    const ScriptPlace* place = places.empty() ? nullptr : &places[i];
    Slot& slot = slots[i];
    if (change && !ts_node_has_error(node)) {
      if (start + length <= change->start) {
        slot.previous = previous_at(start, length);
        slot.whole = whole_allowed && slot.previous && before[*slot.previous].memo &&
                     before[*slot.previous].findings && before[*slot.previous].memo->module_start == start &&
                     same_place(*slot.previous, place);
      } else if (start >= change->new_end) {
        slot.previous = previous_at(start - change->new_end + change->old_end, length);
      }
    }
    if (!slot.previous) slot.previous = touched(i, start);
    if (slot.previous) taken[*slot.previous] = true;
    if (!slot.whole && (!place || place->form == ModuleForm::Fields)) analysed.push_back(i);
  }

  auto job_of = [&](std::size_t i) {
    ModuleJob job = module_job(tree, text, recovery, module_layout(nodes[i]), previous, stop);
    if (const std::optional<std::size_t> j = slots[i].previous) {
      job.memo = before[*j].memo.get();
      if (previous.modules && *j < previous.modules->size()) job.previous = &(*previous.modules)[*j];
    }
    if (!places.empty()) job.place = &places[i];
    job.checked = places.empty() || !places[i].expected_failure;
    return job;
  };
  // Many bytes of modules to analyse (a document opened) are analysed on
  // several threads, each module on its own.
  check_pending(analysed, [&](std::size_t i) {
    stop_point(stop);
    const ModuleJob job = job_of(i);
    if (job.layout.container) slots[i].outcome = analyse_module_units(job);
  }, [&](std::size_t i) { return ts_node_end_byte(nodes[i]) - ts_node_start_byte(nodes[i]); });
  stop_point(stop);

  DocumentAnalysis out;
  auto next = std::make_shared<AnalysisMemo>();
  next->repaired = recovery != nullptr;
  next->text = kept.text;
  next->tree = kept.tree;
  next->modules.resize(count);
  out.modules.reserve(count);
  for (std::size_t i = 0; i < count; ++i) {
    Slot& slot = slots[i];
    const TSNode node = nodes[i];
    ModuleMemo& memo = next->modules[i];
    memo.node = UnitText{ts_node_start_byte(node), ts_node_start_point(node),
                         ts_node_end_byte(node) - ts_node_start_byte(node), 0, ts_node_has_error(node)};
    const ScriptPlace* place = places.empty() ? nullptr : &places[i];
    if (slot.whole) {
      const ModuleMemo& kept_module = before[*slot.previous];
      memo.memo = kept_module.memo;
      memo.findings = kept_module.findings;
      out.modules.push_back((*previous.modules)[*slot.previous]);
      if (place) out.modules.back().script = *place;
      out.units += kept_module.memo->units.size();
      out.reused_units += kept_module.memo->units.size();
    } else if (slot.outcome) {
      ModuleOutcome& done = *slot.outcome;
      memo.memo = done.memo;
      memo.findings = std::make_shared<const std::vector<DiagnosticRecord>>(std::move(done.semantic));
      out.modules.push_back(std::move(done.symbols));
      out.units += done.units;
      out.reused_units += done.reused_units;
      out.resumed_units += done.resumed_units;
    } else if (!place || place->form == ModuleForm::Fields) {
      // A table that cannot be put together from its units.
      return std::nullopt;
    } else {
      out.modules.push_back(module_symbols(node, text, place));
    }
    if (memo.findings && publishes_findings(out.modules.back()))
      out.semantic.insert(out.semantic.end(), memo.findings->begin(), memo.findings->end());
  }
  if (out.modules.empty()) return std::nullopt;
  out.reference_index = std::make_shared<const ReferenceIndex>();
  out.memo = std::move(next);
  return out;
}

}  // namespace

DocumentAnalysis analyse_document(const TSTree* tree, std::string_view text, const FieldRecovery* recovery,
                                  const PreviousAnalysis& previous, std::shared_ptr<const std::string> owner,
                                  const StopFlag* stop) {
  if (!tree) return {};
  stop_point(stop);
  const TSNode root = ts_tree_root_node(tree);
  std::size_t module_nodes = 0;
  for_each_child(root, [&](TSNode child) {
    module_nodes += node_kind(child) == "module";
    return module_nodes < 2;
  });
  if (module_nodes > 1 || is_script(root)) {
    if (std::optional<DocumentAnalysis> modules = analyse_modules(tree, text, recovery, previous, owner, stop))
      return std::move(*modules);
    return analyse_whole(tree, text, recovery, stop);
  }
  const ModuleLayout layout = module_layout(root);
  if (!layout.container) return analyse_whole(tree, text, recovery, stop);

  // The previous analysis of a document of several modules serves through
  // the memo of its module that held the change.
  const AnalysisMemo* memo = previous.memo.get();
  const ModuleSymbols* previous_symbols =
      previous.modules && previous.modules->size() == 1 ? &previous.modules->front() : nullptr;
  if (memo && !memo->modules.empty()) {
    memo = nullptr;
    previous_symbols = nullptr;
    const std::uint64_t start = ts_node_start_byte(*layout.container);
    for (std::size_t j = 0; j < previous.memo->modules.size(); ++j) {
      const ModuleMemo& m = previous.memo->modules[j];
      if (!m.memo || m.node.start != start || !previous.modules || j >= previous.modules->size()) continue;
      memo = m.memo.get();
      previous_symbols = &(*previous.modules)[j];
      break;
    }
  }
  const Owner kept = owner_of(tree, text, recovery, std::move(owner));
  ModuleJob job = module_job(tree, text, recovery, layout, previous, stop);
  job.memo = memo;
  job.previous = previous_symbols;
  job.owner = kept.text;
  job.owner_tree = kept.tree;
  std::optional<ModuleOutcome> done = analyse_module_units(job);
  if (!done) return analyse_whole(tree, text, recovery, stop);

  DocumentAnalysis out;
  out.modules.push_back(std::move(done->symbols));
  out.semantic = std::move(done->semantic);
  // The reference index: a unit of the same text shares its piece.
  out.reference_index = memo && previous.reference_index
                            ? std::make_shared<const ReferenceIndex>(*previous.reference_index, memo->units.size(),
                                                                     std::move(done->places), done->same)
                            : std::make_shared<const ReferenceIndex>(std::move(done->places));
  out.units = done->units;
  out.reused_units = done->reused_units;
  out.resumed_units = done->resumed_units;
  out.memo = std::move(done->memo);
  return out;
}

}  // namespace quarnel
