// Parser of one module of the text format: its fields, types, instructions
// and standard annotations, and the name resolution the text format needs
// (every symbolic identifier must be bound; labels, locals and fields in
// their scopes; an inline function type must agree with the type it names).
// Internal to the reference parser; callers use parser.h and script.h.
#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "wast/cursor.h"
#include "wast/instruction_table.h"

namespace quarnel::wast {

enum class Space : std::uint8_t { Type, Func, Table, Memory, Global, Tag, Elem, Data };
inline constexpr std::size_t SPACE_COUNT = 8;

// A value type as far as signatures are compared: numeric kinds, or a
// reference with its heap type (abstract, or a type index once resolved).
struct ValType {
  enum class Kind : std::uint8_t { I32, I64, F32, F64, V128, Ref };
  Kind kind = Kind::I32;
  bool nullable = false;
  bool exact = false;
  // Abstract heap type (its keyword's number) or HEAP_INDEX.
  std::uint8_t heap = 0;
  std::uint32_t index = 0;
  // Symbolic type name, resolved into `index` when the module ends.
  std::string_view name;

  static constexpr std::uint8_t HEAP_INDEX = 0xFF;
};

// A stretch of the signature pool: parameters, then results.
struct Signature {
  std::uint32_t begin = 0;
  std::uint32_t params = 0;
  std::uint32_t results = 0;
};

enum class CompositeKind : std::uint8_t { Func, Struct, Array };

struct TypeDefinition {
  CompositeKind kind = CompositeKind::Func;
  // A function type an inline type use may stand for: final, without
  // supertypes or descriptors, alone in its recursion group.
  bool plain = true;
  Signature signature;
  // Index into field_maps for a struct with named fields, else NONE.
  std::uint32_t fields = NONE;

  static constexpr std::uint32_t NONE = UINT32_MAX;
};

// A type named by index or identifier.
struct TypeRef {
  std::string_view name;  // empty for a numeric index
  std::uint32_t index = 0;
  std::size_t offset = 0;
};

class ModuleParser {
 public:
  explicit ModuleParser(Cursor& cursor) : in_(cursor) {}

  // A module text: "(module ...)" or a sequence of fields, up to the end of
  // the input (not consumed).
  void parse_module_text();
  // After "(module": optional name, fields, ")".
  void parse_module_after_keyword();
  // Fields up to ")" or the end of input (not consumed), then resolution.
  void parse_fields_and_finish();

 private:
  // Fields.
  void parse_fields();
  void parse_field();
  void parse_rec();
  void parse_type_definition();
  void parse_subtype(TypeDefinition& def);
  void parse_composite(TypeDefinition& def);
  void parse_import();
  void parse_func();
  void parse_table();
  void parse_memory();
  void parse_global();
  void parse_export();
  void parse_elem();
  void parse_data();
  void parse_tag();
  // What every definition of a function, table, memory, global or tag
  // begins with: optional identifier and "@name", inline exports, and an
  // inline import. True when it is an import; otherwise the definition is
  // noted for the rule that imports come first.
  bool parse_definition_head(Space space);
  // A function import's type use, possibly under "(exact ...)".
  void parse_imported_func_type();
  void note_definition(const char* what);
  void note_import(std::size_t offset);
  void parse_locals();
  void parse_elem_list(bool allow_bare_indices);
  // "(item ...)" and single folded instructions.
  void parse_elem_exprs();
  void parse_offset();
  void parse_memtype();
  void parse_tabletype();
  void parse_limits();
  bool parse_addrtype();
  void parse_globaltype();

  // Types.
  ValType parse_valtype();
  ValType parse_reftype();
  bool at_reftype();
  void parse_heaptype(ValType& type);
  // A field type: a storage type (value type, i8, i16), or one under "(mut ...)".
  void parse_fieldtype();
  // "(type x)? (param ...)* (result ...)*". Parameter names are refused in
  // block types and call_indirect, and bound as locals when `bind_names`.
  enum class UseContext : std::uint8_t { Function, Import, Tag, Block, Indirect };
  void parse_typeuse(UseContext context, bool bind_names);
  std::uint32_t parse_params(bool allow_names, bool bind_names);
  std::uint32_t parse_results();

  // Names and references.
  std::string_view take_id(const Token& token);
  // Binds the optional identifier at the cursor in the space.
  void bind_optional(Space space);
  void bind(Space space, const Token& id);
  // Reads an index: true with its name for an identifier, false for a
  // number (checked to fit in 32 bits).
  bool read_index(std::string_view& name, std::size_t& offset);
  // An index into the space; names not bound yet are checked at the end.
  void reference(Space space);
  // The space an import or export keyword names: func, table, memory,
  // global, tag.
  std::optional<Space> extern_space(const Token& keyword);
  TypeRef parse_type_ref();
  void bind_local(const Token& id);
  bool has_local(std::string_view name) const;
  void reference_local();

  // Instructions (expressions.cpp).
  // An instruction sequence up to ")" (not consumed), or exactly one folded
  // instruction. Branch hints are allowed only `in_function`.
  enum class Body : std::uint8_t { Sequence, Folded };
  void parse_instrs(Body body, bool in_function);
  void parse_immediates(Imm imm, const Token& op);
  void parse_blocktype();
  void parse_try_table_catches();
  void parse_label_ref();
  void parse_memarg();
  void parse_lane_index();
  void push_label(std::string_view name, bool named);
  void pop_label();

  // Standard annotations (annotations.cpp).
  void parse_module_annotation();
  void parse_custom_annotation();
  void parse_producers_annotation();
  void parse_dylink_annotation();
  void parse_branch_hint();
  // An optional "(@name "...")" after a definition's identifier.
  void parse_name_annotation(const char* what);

  // End of module.
  void finish();
  std::uint32_t resolve_type(const TypeRef& ref);
  bool same_signature(const Signature& a, const Signature& b) const;
  std::string signature_key(const Signature& sig) const;
  void compute_implicit_types();

  friend class ScriptParser;

  Cursor& in_;

  struct NameSpace {
    std::unordered_map<std::string_view, std::uint32_t> names;
    std::uint32_t count = 0;
  };
  NameSpace spaces_[SPACE_COUNT];

  struct PendingName {
    Space space;
    std::string_view name;
    std::size_t offset;
  };
  std::vector<PendingName> pending_;

  struct FieldRef {
    TypeRef type;
    std::string_view field;
    std::size_t offset;
  };
  std::vector<FieldRef> field_refs_;

  struct TypeUseCheck {
    TypeRef type;
    Signature signature;
  };
  std::vector<TypeUseCheck> typeuse_checks_;
  // Inline type uses without "(type x)", in order: they add implicit types.
  std::vector<Signature> implicit_candidates_;
  std::vector<Signature> implicit_types_;
  bool implicit_computed_ = false;

  std::vector<ValType> pool_;
  std::vector<TypeDefinition> types_;
  std::vector<std::unordered_map<std::string_view, std::uint32_t>> field_maps_;

  // Decoded identifiers that are not slices of the text.
  std::deque<std::string> owned_names_;

  // Function scope.
  // Local names in order; also in a set once there are many.
  std::vector<std::string_view> local_names_;
  std::unordered_set<std::string_view> local_set_;

  // Labels in scope: counts per name, and the stack of names.
  std::unordered_map<std::string_view, std::uint32_t> label_counts_;
  struct Label {
    std::string_view name;
    bool named;
  };
  std::vector<Label> labels_;

  // Module order rules.
  const char* first_definition_ = nullptr;
  bool has_start_ = false;
};

// Number of literal-like tokens ahead, up to 17.
std::size_t count_lane_literals(Cursor& in);
// The shape and lanes of a v128.const; with `pattern`, float lanes may also
// be "nan:canonical" or "nan:arithmetic" (script result patterns).
void parse_v128_lanes(Cursor& in, bool pattern);

// An identifier as messages show it: "$name".
std::string shown_id(std::string_view name);

// Message words for a space: "type", "function", ...
const char* space_word(Space space);

}  // namespace quarnel::wast
