/*
 * Reads what each unit declares from its own syntax tree, places the units' entries in the
 * module's index spaces, and builds the module signature from the symbol table.
 * read_unit_declarations runs one DeclarationReader over a unit's fields, filling a
 * UnitDeclarations with counts, identifiers, exports, field order and function references.
 * unit_entries then numbers the units' entries, all imported ones before all defined ones.
 * signature_facts uses those numbers and the declared function words to fill the declared set, and
 * signature_table copies the table without positions or body facts. signature_key hashes the
 * table's entries together with the facts into one number.
 */
#include "diagnostics_core/module_signature.h"

#include <algorithm>

#include "diagnostics_core/module_checks_steps.h"
#include "parser/fields.h"
#include "parser/literals.h"
#include "parser/symbol_fingerprint.h"
#include "utils/node.h"
#include "utils/origin.h"
#include "utils/text.h"

namespace quarnel {

namespace {

// The five field kinds that define an entry of their own and may carry an inline export or import;
// type, rec, data and elem fields are not among them.
bool is_definition_field(std::string_view kind) {
  return kind == "module_field_func" || kind == "module_field_global" || kind == "module_field_table" ||
         kind == "module_field_memory" || kind == "module_field_tag";
}

// Index of a space in the per-space arrays, which relies on Space's enumerators running from zero
// in the arrays' order.
std::size_t space(Space s) { return static_cast<std::size_t>(s); }


// Type fields are absent because counts handles type and rec fields itself, and import fields
// never reach this call because counts returns before it.
std::optional<Space> space_of_field(std::string_view kind) {
  if (kind == "module_field_func") return Space::Functions;
  if (kind == "module_field_global") return Space::Globals;
  if (kind == "module_field_table") return Space::Tables;
  if (kind == "module_field_memory") return Space::Memories;
  if (kind == "module_field_tag") return Space::Tags;
  if (kind == "module_field_data") return Space::Data;
  if (kind == "module_field_elem") return Space::Elems;
  return std::nullopt;
}

// Each method reads one aspect of one field and appends to `out`, so running them per field in
// document order keeps every list in field order.
struct DeclarationReader {
  std::string_view text;
  Origin origin;
  UnitDeclarations& out;

  // Positions relative to the unit's origin make the declarations of a unit that only moves
  // compare equal.
  Range relative(TSNode node) const {
    Range range = node_range(node);
    to_relative(range, origin);
    return range;
  }

  // Only an identifier child starting with "$" is kept; `key` holds the normalised spelling that
  // the duplicate check compares, while `written` is what its message shows.
  void identifier(TSNode node, std::string_view space_word) {
    std::optional<TSNode> found = find_child_by_kind(node, "identifier");
    if (!found) return;
    std::string_view id = node_text(*found, text);
    if (id.empty() || id.front() != '$') return;
    out.identifiers.push_back({space_word, std::string(id), normalize_identifier(id), relative(*found)});
  }

  // A definition names its space directly; an import's identifier sits on its description child,
  // whose kind picks the space, so import_desc_type_use counts as "func".
  void identifiers(TSNode field, std::string_view kind) {
    if (kind == "module_field_func") identifier(field, "func");
    else if (kind == "module_field_global") identifier(field, "global");
    else if (kind == "module_field_table") identifier(field, "table");
    else if (kind == "module_field_memory") identifier(field, "memory");
    else if (kind == "module_field_type") identifier(field, "type");
    else if (kind == "module_field_tag") identifier(field, "tag");
    if (kind != "module_field_import") return;
    std::optional<TSNode> desc = find_child_by_kind(field, "import_desc");
    if (!desc) return;
    for_each_child(*desc, [&](TSNode child) {
      std::string_view desc_kind = node_kind(child);
      if (desc_kind == "import_desc_func_type" || desc_kind == "import_desc_type_use") identifier(child, "func");
      else if (desc_kind == "import_desc_global_type") identifier(child, "global");
      else if (desc_kind == "import_desc_table_type") identifier(child, "table");
      else if (desc_kind == "import_desc_memory_type") identifier(child, "memory");
      else if (desc_kind == "import_desc_tag_type") identifier(child, "tag");
    });
  }

  // When export_name finds no name, nothing is added; the range is that of the whole export field
  // or of the inline export clause.
  void export_of(TSNode node) {
    if (std::optional<std::string_view> name = export_name(node, text))
      out.exports.push_back({std::string(*name), relative(node)});
  }

  void exports(TSNode field, std::string_view kind) {
    if (kind == "module_field_export") {
      export_of(field);
    } else if (is_definition_field(kind)) {
      for_each_child(field, [&](TSNode child) {
        if (node_kind(child) == "export") export_of(child);
      });
    }
  }

  // An import field is tallied per description kind and returns early, so the space_of_field step
  // below never sees it; one global description adds 1 to globals, imported_globals and
  // imported[Globals].
  void counts(TSNode field, std::string_view kind) {
    if (kind == "module_field_import") {
      const std::uint32_t globals = imported_count(field, "import_desc_global_type");
      out.globals += globals;
      out.imported_globals += globals;
      out.tables += imported_count(field, "import_desc_table_type");
      out.imported[space(Space::Functions)] +=
          imported_count(field, "import_desc_func_type") + imported_count(field, "import_desc_type_use");
      out.imported[space(Space::Globals)] += globals;
      out.imported[space(Space::Tables)] += imported_count(field, "import_desc_table_type");
      out.imported[space(Space::Memories)] += imported_count(field, "import_desc_memory_type");
      out.imported[space(Space::Tags)] += imported_count(field, "import_desc_tag_type");
      return;
    }
    if (kind == "module_field_global") {
      ++out.globals;
      if (has_inline_import(field)) ++out.imported_globals;
    }
    if (kind == "module_field_table") ++out.tables;
    // A rec field adds one type per type_field child, so a rec with three of them adds 3 to types
    // and to defined[Types]; types never count as imported.
    if (kind == "module_field_type") {
      ++out.types;
      ++out.defined[space(Space::Types)];
    } else if (kind == "module_field_rec") {
      for_each_child(field, [&](TSNode child) {
        if (node_kind(child) != "type_field") return;
        ++out.types;
        ++out.defined[space(Space::Types)];
      });
    }
    // A field with an import child counts as imported, any other as defined, because unit_entries
    // numbers all imported entries before the defined ones.
    if (std::optional<Space> s = space_of_field(kind))
      ++(has_import_child(field) ? out.imported : out.defined)[space(*s)];
  }

  // Every named module field gets a Field, even those left Order::Other, so `fields` follows the
  // unit's fields one to one.
  void order(TSNode field, std::string_view kind) {
    UnitDeclarations::Field f;
    f.range = relative(field);
    f.start = kind == "module_field_start";
    if (kind == "module_field_import") f.order = UnitDeclarations::Order::Import;
    else if (is_definition_field(kind))
      f.order = has_inline_import(field) ? UnitDeclarations::Order::ImportedDefinition
                                         : UnitDeclarations::Order::Definition;
    out.fields.push_back(f);
  }

  // A table field's segment is read when "elem" occurs anywhere in its text. A func field with an
  // inline export adds no word and sets exports_function instead.
  void declared(TSNode field, std::string_view kind) {
    std::vector<std::string>& words = out.declared_functions;
    if (kind == "module_field_elem") {
      declare_elem_funcs(field, text, words);
    } else if (kind == "module_field_table") {
      if (node_text(field, text).find("elem") != std::string_view::npos) declare_elem_funcs(field, text, words);
      declare_ref_funcs(field, text, words);
    } else if (kind == "module_field_global") {
      declare_ref_funcs(field, text, words);
    } else if (kind == "module_field_export") {
      declare_export_funcs(field, text, words);
    } else if (kind == "module_field_func" && find_child_by_kind(field, "export")) {
      out.exports_function = true;
    }
  }
};

}  // namespace

// Counts exact kind matches among the description's children; 0 when the field has no import_desc.
std::uint32_t imported_count(TSNode import_field, std::string_view desc_kind) {
  std::uint32_t count = 0;
  if (std::optional<TSNode> desc = find_child_by_kind(import_field, "import_desc"))
    for_each_child(*desc, [&](TSNode child) { count += node_kind(child) == desc_kind; });
  return count;
}

// A node other than "module_field" gives empty declarations; anonymous children and kinds without
// the "module_field_" prefix are skipped. The readers write disjoint members, so their order does
// not matter.
UnitDeclarations read_unit_declarations(TSNode unit, std::string_view text) {
  UnitDeclarations declarations;
  if (node_kind(unit) != "module_field") return declarations;
  DeclarationReader reader{text, origin_of(unit), declarations};
  for_each_child(unit, [&](TSNode field) {
    const std::string_view kind = node_kind(field);
    if (!ts_node_is_named(field) || !kind.starts_with("module_field_")) return;
    reader.counts(field, kind);
    reader.identifiers(field, kind);
    reader.exports(field, kind);
    reader.order(field, kind);
    reader.declared(field, kind);
  });
  return declarations;
}

// Two passes, imported counts of every unit and then defined counts, share one running index per
// space. If unit 0 defines 2 functions and unit 1 imports 1, the first pass gives unit 1 first 0,
// count 1, and the second gives unit 0 first 1, count 2. Null units keep zero counts.
std::vector<UnitEntries> unit_entries(std::span<const UnitDeclarations* const> units) {
  std::vector<UnitEntries> entries(units.size());
  std::array<std::uint64_t, SPACE_COUNT> next{};
  for (bool imported : {true, false}) {
    for (std::size_t i = 0; i < units.size(); ++i) {
      if (!units[i]) continue;
      const std::array<std::uint32_t, SPACE_COUNT>& counts = imported ? units[i]->imported : units[i]->defined;
      for (std::size_t s = 0; s < SPACE_COUNT; ++s) {
        if (counts[s] == 0) continue;
        // `first` is set only at the unit's first non-zero contribution to this space.
        if (entries[i].count[s] == 0) entries[i].first[s] = next[s];
        entries[i].count[s] += counts[s];
        next[s] += counts[s];
      }
    }
  }
  return entries;
}

namespace {

// Drops a parameter's name and positions, keeping its type.
void strip_variable(Variable& variable) {
  variable.name.reset();
  variable.name_range.reset();
  variable.range.reset();
}

// Clears the positions of each entry, its name range, start line and range, and keeps the rest,
// such as its name and index.
template <typename Entry>
void strip_named(std::vector<Entry>& entries) {
  for (Entry& entry : entries) {
    entry.name_range.reset();
    entry.start_line = 0;
    entry.range = Range{};
  }
}

}  // namespace

// Functions are rebuilt from the fields listed here, so everything else (locals, labels, doc
// comments) stays default; the other lists are copied whole, then stripped, and the name maps are
// copied as they are.
SymbolTable signature_table(const SymbolTable& table) {
  SymbolTable signature;
  signature.functions.reserve(table.functions.size());
  for (const FunctionEntry& function : table.functions) {
    FunctionEntry entry;
    entry.type_index = function.type_index;
    entry.params = function.params;
    for (Variable& param : entry.params) strip_variable(param);
    entry.results = function.results;
    entry.name = function.name;
    entry.index = function.index;
    // No line holds a function of the signature.
    entry.start_line = UINT32_MAX;
    entry.end_line = 0;
    entry.has_type_use = function.has_type_use;
    entry.open_signature = function.open_signature;
    entry.inline_types = function.inline_types;
    signature.functions.push_back(std::move(entry));
  }
  signature.globals = table.globals;
  signature.tables = table.tables;
  signature.memories = table.memories;
  signature.types = table.types;
  signature.tags = table.tags;
  signature.data = table.data;
  signature.elems = table.elems;
  strip_named(signature.globals);
  strip_named(signature.tables);
  strip_named(signature.memories);
  strip_named(signature.types);
  // strip_named does not know a type's parent_range, so it is cleared here.
  for (TypeEntry& type : signature.types) type.parent_range.reset();
  strip_named(signature.tags);
  strip_named(signature.data);
  strip_named(signature.elems);
  signature.function_names = table.function_names;
  signature.global_names = table.global_names;
  signature.table_names = table.table_names;
  signature.memory_names = table.memory_names;
  signature.type_names = table.type_names;
  signature.tag_names = table.tag_names;
  signature.data_names = table.data_names;
  signature.elem_names = table.elem_names;
  signature.implicit_signatures = table.implicit_signatures;
  return signature;
}

ModuleSignature make_signature(const SymbolTable& table, std::span<const UnitDeclarations* const> units,
                               std::span<const UnitEntries> entries) {
  ModuleSignature signature = signature_facts(table, units, entries);
  signature.table = signature_table(table);
  return signature;
}

// The declared set is copied and sorted so the key does not depend on its iteration order; its
// size goes in first, which fixes where the list ends and the following facts begin.
std::uint64_t signature_key(const ModuleSignature& facts, const SymbolTable& table) {
  Fingerprint f;
  add_entries(f, table.functions);
  add_entries(f, table.globals);
  add_other_entries(f, table);
  std::vector<std::uint64_t> declared(facts.declared.begin(), facts.declared.end());
  std::sort(declared.begin(), declared.end());
  f.add(declared.size());
  for (std::uint64_t index : declared) f.add(index);
  f.add(facts.type_bound).add(facts.imported_globals).add(facts.atomics_note).add(facts.memory64_checks);
  return f.value();
}

// atomics_note is true only when at least one memory exists and none is shared, so a module
// without memories gets false. Words that resolve to no function are dropped.
ModuleSignature signature_facts(const SymbolTable& table, std::span<const UnitDeclarations* const> units,
                                std::span<const UnitEntries> entries) {
  ModuleSignature signature;
  const auto& memories = table.memories;
  signature.atomics_note =
      !memories.empty() && std::none_of(memories.begin(), memories.end(), [](const MemoryEntry& m) { return m.shared; });
  signature.memory64_checks =
      std::any_of(memories.begin(), memories.end(), [](const MemoryEntry& m) { return m.memory64; });
  signature.type_bound = type_index_bound(table);
  for (std::size_t i = 0; i < units.size(); ++i) {
    if (!units[i]) continue;
    signature.imported_globals += units[i]->imported_globals;
    for (const std::string& word : units[i]->declared_functions)
      if (std::optional<std::uint64_t> index = resolve_func_index(word, table)) signature.declared.insert(*index);
    // A function exported inline is declared by its place, not by its name,
    // which another function may repeat.
    const std::size_t functions = static_cast<std::size_t>(Space::Functions);
    // The bound check guards against `entries` being shorter than `units`; each function index of
    // the unit's entries is inserted.
    if (units[i]->exports_function && i < entries.size())
      for (std::uint32_t k = 0; k < entries[i].count[functions]; ++k)
        signature.declared.insert(entries[i].first[functions] + k);
  }
  return signature;
}

}  // namespace quarnel
