#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <variant>
#include <vector>

#include "parser/value_type.h"
#include "utils/position.h"

namespace quarnel {

// The definitions of one module, each namespace in index order, with one map
// per namespace from a "$" name (normalised) to the entry's position. Built
// whole by the collection passes and read-only afterwards.

// A parameter or a local. Parameters and locals are each numbered from 0.
struct Variable {
  std::optional<std::string> name;
  ValType value_type;
  std::uint64_t index = 0;
  std::optional<Range> name_range;  // present exactly when the name is
  bool is_local = false;
  // The declaration: a named one's "(param $x i32)" or "(local $x i32)", an
  // unnamed one's value type, or the type use that declares it.
  std::optional<Range> range{};
  friend bool operator==(const Variable&, const Variable&) = default;
};

// A named block, loop, if, try or try_table of a function body.
struct BlockLabel {
  std::string name;
  std::string_view keyword;  // "block", "loop", "if", "try" or "try_table"
  std::optional<Range> name_range;
  std::uint32_t start_line = 0;
  Range range{};  // the whole block, loop, if or try
  friend bool operator==(const BlockLabel&, const BlockLabel&) = default;
};

struct FunctionEntry {
  std::optional<std::uint64_t> type_index;
  std::vector<Variable> params;
  std::vector<ValType> results;
  std::vector<Variable> locals;
  std::vector<BlockLabel> labels;
  // The type uses of its body that name no type, in order
  // (collect_inline_types): after its own signature, they add the
  // function types that no type definition has.
  std::vector<FuncSignature> inline_types;
  std::optional<std::string> name;
  std::optional<std::string> doc;
  std::uint64_t index = 0;
  std::uint64_t start_byte = 0;
  std::uint64_t end_byte = 0;
  std::optional<Range> name_range;
  std::uint32_t start_line = 0;
  std::uint32_t end_line = 0;
  bool has_type_use = false;
  // Read from a field that the analysis closed before its body began: its
  // type may still grow (more parameters, its results).
  bool open_signature = false;
  Range range{};  // the whole definition: the rows and columns of the byte span
  friend bool operator==(const FunctionEntry&, const FunctionEntry&) = default;
};

struct GlobalEntry {
  std::optional<std::string> name;
  ValType value_type = ValType::Unknown;
  std::uint64_t index = 0;
  std::optional<Range> name_range;
  std::uint32_t start_line = 0;
  bool is_mutable = false;
  Range range{};  // the whole definition
  friend bool operator==(const GlobalEntry&, const GlobalEntry&) = default;
};

struct TableEntry {
  std::uint64_t min = 0;
  std::optional<std::uint64_t> max;
  std::optional<std::string> name;
  ValType element_type = ValType::Funcref;
  std::uint64_t index = 0;
  std::optional<Range> name_range;
  std::uint32_t start_line = 0;
  bool table64 = false;
  Range range{};  // the whole definition
  friend bool operator==(const TableEntry&, const TableEntry&) = default;
};

struct MemoryEntry {
  std::uint64_t min = 0;  // pages
  std::optional<std::uint64_t> max;
  std::optional<std::string> name;
  std::uint64_t index = 0;
  std::optional<Range> name_range;
  std::uint32_t start_line = 0;
  bool memory64 = false;
  bool shared = false;
  Range range{};  // the whole definition
  friend bool operator==(const MemoryEntry&, const MemoryEntry&) = default;
};

struct FieldType {
  std::optional<std::string> name;  // raw identifier text, not normalised
  ValType value_type = ValType::Unknown;
  bool is_mutable = false;
  friend bool operator==(const FieldType&, const FieldType&) = default;
};

// The shape of a type definition: a function, struct or array type.
struct CompositeType {
  struct Func {
    std::vector<ValType> params;
    std::vector<ValType> results;
    friend bool operator==(const Func&, const Func&) = default;
  };
  struct Struct {
    std::vector<FieldType> fields;
    friend bool operator==(const Struct&, const Struct&) = default;
  };
  struct Array {
    ValType element = ValType::Unknown;
    bool is_mutable = false;
    friend bool operator==(const Array&, const Array&) = default;
  };

  std::variant<Func, Struct, Array> value;
  friend bool operator==(const CompositeType&, const CompositeType&) = default;

  Func* as_func() { return std::get_if<Func>(&value); }
  const Func* as_func() const { return std::get_if<Func>(&value); }
  Struct* as_struct() { return std::get_if<Struct>(&value); }
  const Struct* as_struct() const { return std::get_if<Struct>(&value); }
  Array* as_array() { return std::get_if<Array>(&value); }
  const Array* as_array() const { return std::get_if<Array>(&value); }
};

struct TypeEntry {
  std::optional<std::string> name;
  std::optional<std::string> parent;  // raw text of a "sub" parent index
  std::optional<Range> parent_range;  // that index, present exactly when the parent is
  CompositeType composite;            // an empty Func when unreadable
  std::uint64_t index = 0;
  std::uint64_t rec_group = 0;
  std::uint64_t rec_group_size = 1;
  std::optional<Range> name_range;
  std::uint32_t start_line = 0;
  bool is_final = true;
  // Read from a field that the analysis closed before it was typed whole:
  // the type may still grow.
  bool open_definition = false;
  Range range{};  // the whole definition
  friend bool operator==(const TypeEntry&, const TypeEntry&) = default;
};

struct TagEntry {
  std::vector<ValType> params;
  std::optional<std::string> name;
  std::uint64_t index = 0;
  std::optional<Range> name_range;
  std::uint32_t start_line = 0;
  Range range{};  // the whole definition
  friend bool operator==(const TagEntry&, const TagEntry&) = default;
};

struct DataEntry {
  std::string content;  // characters inside the strings, escapes as written
  std::optional<std::string> name;
  std::uint64_t index = 0;
  std::uint64_t length = 0;  // characters, an escape's backslash not counted
  std::optional<Range> name_range;
  std::uint32_t start_line = 0;
  Range range{};  // the whole definition
  friend bool operator==(const DataEntry&, const DataEntry&) = default;
};

struct ElemEntry {
  std::vector<std::string> func_refs;
  std::optional<std::string> name;
  ValType element_type = ValType::Funcref;
  std::uint64_t index = 0;
  std::optional<Range> name_range;
  std::uint32_t start_line = 0;
  Range range{};  // the whole definition
  friend bool operator==(const ElemEntry&, const ElemEntry&) = default;
};

struct NameHash {
  using is_transparent = void;
  std::size_t operator()(std::string_view s) const { return std::hash<std::string_view>{}(s); }
};

// "$" name to position in the namespace's list; the last entry of a name wins.
// Copies share one map until one of them is changed (a change inside a
// function body copies the symbol table, whose names stay as they were).
class NameMap {
 public:
  using Map = std::unordered_map<std::string, std::uint64_t, NameHash, std::equal_to<>>;
  using const_iterator = Map::const_iterator;

  const_iterator find(std::string_view name) const { return map().find(name); }
  const_iterator begin() const { return map().begin(); }
  const_iterator end() const { return map().end(); }
  std::size_t size() const { return map().size(); }
  std::uint64_t& operator[](const std::string& name) { return own()[name]; }
  void insert_or_assign(std::string name, std::uint64_t position) { own().insert_or_assign(std::move(name), position); }
  friend bool operator==(const NameMap& a, const NameMap& b) { return a.map() == b.map(); }

 private:
  const Map& map() const {
    static const Map empty;
    return map_ ? *map_ : empty;
  }
  // The map, this copy's own from here on.
  Map& own() {
    if (!map_) {
      map_ = std::make_shared<Map>();
    } else if (map_.use_count() > 1) {
      map_ = std::make_shared<Map>(*map_);
    }
    return *map_;
  }

  std::shared_ptr<Map> map_;
};

// The function types that a type use may name past the type definitions:
// the signatures of the type uses that name no type, in the order of the
// text (each function without a type use, then the inline type uses of its
// body), each one that no function type definition and no earlier type use
// already has. Kept up to date by push_function (the type definitions come
// first); read through implicit_signature.
struct ImplicitSignatures {
  std::vector<FuncSignature> list;  // the j-th takes the type index (number of types) + j
  // Every signature met so far, definitions first, with its first type index.
  std::unordered_map<FuncSignature, std::uint64_t> first_type_index;
  std::size_t types_indexed = 0;      // type entries taken in
  std::size_t functions_indexed = 0;  // function entries taken in
  friend bool operator==(const ImplicitSignatures&, const ImplicitSignatures&) = default;
};

struct SymbolTable {
  std::vector<FunctionEntry> functions;
  std::vector<GlobalEntry> globals;
  std::vector<TableEntry> tables;
  std::vector<MemoryEntry> memories;
  std::vector<TypeEntry> types;
  std::vector<TagEntry> tags;
  std::vector<DataEntry> data;
  std::vector<ElemEntry> elems;
  NameMap function_names;
  NameMap global_names;
  NameMap table_names;
  NameMap memory_names;
  NameMap type_names;
  NameMap tag_names;
  NameMap data_names;
  NameMap elem_names;
  ImplicitSignatures implicit_signatures;
  friend bool operator==(const SymbolTable&, const SymbolTable&) = default;
};

// How a module is written in a test script: as fields, or as its binary
// encoding, its text in strings, or an instance of a module definition (all
// three with an empty table).
enum class ModuleForm : std::uint8_t { Fields, Binary, Quote, Instance };

// Where a module stands in a test script (a document with script commands).
struct ScriptPlace {
  ModuleForm form = ModuleForm::Fields;
  // A module command of the script; else the module of an assertion.
  bool command = true;
  // "(module definition ...)": defined, not instantiated.
  bool definition = false;
  // The module of an assertion that it is invalid, malformed or unlinkable:
  // its findings are not published.
  bool expected_failure = false;
  // Its "$" name (an instance's own name), and where that stands.
  std::optional<std::string> name;
  std::optional<Range> name_range;
  friend bool operator==(const ScriptPlace&, const ScriptPlace&) = default;
};

// One module's table with the range of its "module" node (of the root node
// when the document has none), in byte columns.
struct ModuleSymbols {
  SymbolTable table;
  Range range;
  // None in a document that is not a test script.
  std::optional<ScriptPlace> script = std::nullopt;
};

// Building.
SymbolTable new_symbol_table();
void insert_name(NameMap& map, std::string name, std::uint64_t position);
void push_function(SymbolTable& table, FunctionEntry entry);
void push_global(SymbolTable& table, GlobalEntry entry);
void push_table(SymbolTable& table, TableEntry entry);
void push_memory(SymbolTable& table, MemoryEntry entry);
void push_type(SymbolTable& table, TypeEntry entry);
void push_tag(SymbolTable& table, TagEntry entry);
void push_data(SymbolTable& table, DataEntry entry);
void push_elem(SymbolTable& table, ElemEntry entry);

// Lookups by "$" name (case-sensitive, "$" included); a quoted name is looked
// up by its normalised form, as the maps hold it. Null when absent.
const FunctionEntry* function_by_name(const SymbolTable& table, std::string_view name);
const GlobalEntry* global_by_name(const SymbolTable& table, std::string_view name);
const TableEntry* table_by_name(const SymbolTable& table, std::string_view name);
const MemoryEntry* memory_by_name(const SymbolTable& table, std::string_view name);
const TypeEntry* type_by_name(const SymbolTable& table, std::string_view name);
const TagEntry* tag_by_name(const SymbolTable& table, std::string_view name);
const DataEntry* data_by_name(const SymbolTable& table, std::string_view name);
const ElemEntry* elem_by_name(const SymbolTable& table, std::string_view name);

// The value types of a function's parameters.
std::vector<ValType> param_types(const FunctionEntry& function);

// The implicit function type with the type index n (at or past the number of
// types), or none.
std::optional<FuncSignature> implicit_signature(const SymbolTable& table, std::uint64_t n);
// The number of implicit function types.
std::size_t implicit_signature_count(const SymbolTable& table);

// A type by name, else by a decimal position ("+" allowed) below the number of types.
const TypeEntry* type_by_name_or_index(const SymbolTable& table, std::string_view text);

// The function whose first and last lines enclose the line, found by halving
// over the functions ordered by their first line.
const FunctionEntry* function_at_line(const SymbolTable& table, std::uint32_t line);

// The function at a line whose byte span holds the offset: function_at_line,
// except that of two functions sharing the line the one holding the offset
// wins. Falls back to function_at_line when no span holds it.
const FunctionEntry* function_at_offset(const SymbolTable& table, std::uint32_t line, std::uint64_t offset);

// Labels and variables are compared by normalised name too.
const BlockLabel* label_by_name(std::string_view name, const std::vector<BlockLabel>& labels);
std::optional<Range> label_name_range(std::string_view name, const std::vector<BlockLabel>& labels);
const Variable* variable_by_name(std::string_view name, const std::vector<Variable>& variables);
// The position of the struct field of that name (field names are kept as
// written and compared normalised).
std::optional<std::size_t> field_by_name(const CompositeType::Struct& structure, std::string_view name);
// A parameter of that name, else a local.
std::optional<Range> variable_name_range(std::string_view name, const FunctionEntry& function);

std::optional<std::string_view> optional_str(const std::optional<std::string>& name);

// "(func $name (param $a i32) (param f64) (result i32))"
std::string function_signature_text(const FunctionEntry& function);

// How a signature text writes a value type.
using ValTypeWriter = std::function<std::string(ValType)>;

// A part [begin, end) of a text, in bytes.
struct TextSpan {
  std::size_t begin = 0;
  std::size_t end = 0;
  friend bool operator==(const TextSpan&, const TextSpan&) = default;
};

// The same text, with the span of each parameter's "(param ...)" group in it
// appended to `param_spans` in parameter order, its value types written by
// `write_type`.
std::string function_signature_text(const FunctionEntry& function, std::vector<TextSpan>& param_spans,
                                    const ValTypeWriter& write_type = val_type_to_string);

}  // namespace quarnel
