/*
 * Parses one module in the WebAssembly text format, checking its structure, the binding and use of
 * names, and inline function types, without building the module itself. Each field parser reads
 * tokens through in_ and binds names in spaces_, where a name's index is the count of earlier
 * definitions in that space. A reference to a name not yet defined is queued in pending_ and
 * checked in finish(), since definitions may follow their uses. Value types of signatures share
 * one pool_, and a Signature is a slice of it. Type uses are recorded along the way, and finish()
 * compares them with their definitions and assigns indexes to implicit types.
 */
#include "wast/module_parser.h"

#include <unordered_set>

#include "wast/numbers.h"
#include "wast/utf8.h"

namespace quarnel::wast {

namespace {

// Up to this many local names are searched in order, more in a set.
constexpr std::size_t LOCAL_SET_THRESHOLD = 16;

// Abstract heap types, numbered in this order.
constexpr std::string_view ABSTRACT_HEAP_TYPES[] = {
    "func", "extern", "any", "eq", "i31", "struct", "array", "none", "nofunc", "noextern", "exn", "noexn"};

// Reference type abbreviations and the abstract heap type each stands for.
struct RefAbbreviation {
  std::string_view keyword;
  std::uint8_t heap;
};
// Each heap value is an index into ABSTRACT_HEAP_TYPES, so "nullfuncref" with 8 denotes "nofunc"
// and "exnref" with 10 denotes "exn".
constexpr RefAbbreviation REF_ABBREVIATIONS[] = {
    {"funcref", 0},  {"externref", 1},  {"anyref", 2},       {"eqref", 3},
    {"i31ref", 4},   {"structref", 5},  {"arrayref", 6},     {"nullref", 7},
    {"nullfuncref", 8}, {"nullexternref", 9}, {"exnref", 10}, {"nullexnref", 11},
};

// A linear search that returns the keyword's position in ABSTRACT_HEAP_TYPES, for example "eq"
// gives 3, and nullopt for any other keyword; a concrete type index never reaches here because it
// is not a Keyword token.
std::optional<std::uint8_t> abstract_heap(std::string_view keyword) {
  for (std::uint8_t i = 0; i < std::size(ABSTRACT_HEAP_TYPES); ++i) {
    if (ABSTRACT_HEAP_TYPES[i] == keyword) return i;
  }
  return std::nullopt;
}

// Returns the abstract heap of a shorthand such as "funcref"; parse_reftype makes every such
// shorthand nullable.
std::optional<std::uint8_t> ref_abbreviation(std::string_view keyword) {
  for (const RefAbbreviation& a : REF_ABBREVIATIONS) {
    if (a.keyword == keyword) return a.heap;
  }
  return std::nullopt;
}

// Only the five numeric and vector types; the packed types i8 and i16 are accepted separately, in
// parse_fieldtype.
std::optional<ValType::Kind> numeric_type(std::string_view keyword) {
  if (keyword == "i32") return ValType::Kind::I32;
  if (keyword == "i64") return ValType::Kind::I64;
  if (keyword == "f32") return ValType::Kind::F32;
  if (keyword == "f64") return ValType::Kind::F64;
  if (keyword == "v128") return ValType::Kind::V128;
  return std::nullopt;
}

}  // namespace

// Builds the form a name takes in error messages: "$" followed by the printable_utf8 rendering of
// the decoded name.
std::string shown_id(std::string_view name) {
  std::string shown = "$";
  shown += printable_utf8(name);
  return shown;
}

// The noun used in error messages, for example "duplicate data segment $d", and as the label for
// note_definition and the name annotation; the empty string after the switch covers a value
// outside the enumerators.
const char* space_word(Space space) {
  switch (space) {
    case Space::Type: return "type";
    case Space::Func: return "function";
    case Space::Table: return "table";
    case Space::Memory: return "memory";
    case Space::Global: return "global";
    case Space::Tag: return "tag";
    case Space::Elem: return "element segment";
    case Space::Data: return "data segment";
  }
  return "";
}

// ---------------------------------------------------------------------------
// Module structure

void ModuleParser::parse_module_text() {
  // Accepts either a "(module ...)" wrapper or a bare list of fields; the two next() calls step
  // past the opening parenthesis and the "module" keyword that at_form matched.
  if (in_.at_form("module")) {
    in_.next();
    in_.next();
    parse_module_after_keyword();
    return;
  }
  parse_fields_and_finish();
}

void ModuleParser::parse_module_after_keyword() {
  // The optional module id is consumed but never bound, so nothing can refer to it.
  if (in_.at(TokenKind::Id)) in_.next();
  parse_name_annotation("module");
  parse_fields_and_finish();
  // finish() runs before the closing parenthesis is required, so unknown names and type mismatches
  // are reported before a missing ")".
  in_.expect(TokenKind::RParen);
}

void ModuleParser::parse_fields_and_finish() {
  parse_fields();
  finish();
}

void ModuleParser::parse_fields() {
  while (true) {
    const Token& token = in_.peek();
    // Neither token is consumed; the caller decides whether ")" or end of text is allowed here.
    if (token.kind == TokenKind::RParen || token.kind == TokenKind::Eof) return;
    if (token.kind == TokenKind::Annotation) {
      parse_module_annotation();
      continue;
    }
    parse_field();
  }
}

void ModuleParser::parse_field() {
  in_.expect(TokenKind::LParen);
  // Copied rather than held by reference, because its offset is still needed after next() has
  // moved past it, as in note_import and the start check.
  const Token keyword = in_.peek();
  if (keyword.kind != TokenKind::Keyword) in_.unexpected(keyword);
  const std::string_view word = in_.text_of(keyword);
  in_.next();
  if (word == "func") {
    parse_func();
  } else if (word == "type") {
    parse_type_definition();
  } else if (word == "rec") {
    parse_rec();
  } else if (word == "import") {
    // The check runs before the import is parsed, so an import that follows any non-import
    // definition fails at its "import" keyword.
    note_import(keyword.offset);
    parse_import();
  } else if (word == "export") {
    parse_export();
  } else if (word == "table") {
    parse_table();
  } else if (word == "memory") {
    parse_memory();
  } else if (word == "global") {
    parse_global();
  } else if (word == "elem") {
    parse_elem();
  } else if (word == "data") {
    parse_data();
  } else if (word == "start") {
    // Only one start field is allowed; the function it names may be defined later, so reference()
    // may only queue it.
    if (has_start_) in_.fail(keyword.offset, "multiple start sections");
    has_start_ = true;
    reference(Space::Func);
    in_.expect(TokenKind::RParen);
  } else if (word == "tag") {
    parse_tag();
  } else {
    in_.unexpected(keyword);
  }
}

// Only the kind of the first definition is kept, so that an import appearing later fails with a
// message such as "import after memory".
void ModuleParser::note_definition(const char* what) {
  if (first_definition_ == nullptr) first_definition_ = what;
}

void ModuleParser::note_import(std::size_t offset) {
  if (first_definition_ != nullptr) in_.fail(offset, std::string("import after ") + first_definition_);
}

// Binds the optional id, reads a name annotation and skips any number of inline "(export "name")"
// forms, keeping none of them. It then returns true when an inline "(import "m" "n")" follows, in
// which case the caller parses only the imported type. For example, "(func $f (export "a") (import
// "m" "n") ...)" returns true.
bool ModuleParser::parse_definition_head(Space space) {
  const char* what = space_word(space);
  bind_optional(space);
  parse_name_annotation(what);
  while (in_.at_form("export")) {
    in_.next();
    in_.next();
    in_.name();
    in_.expect(TokenKind::RParen);
  }
  if (!in_.at_form("import")) {
    note_definition(what);
    return false;
  }
  // peek(1) is the token after the "(", which is the "import" keyword, so an error points at that
  // keyword.
  note_import(in_.peek(1).offset);
  in_.next();
  in_.next();
  in_.name();
  in_.name();
  in_.expect(TokenKind::RParen);
  return true;
}

// ---------------------------------------------------------------------------
// Types

void ModuleParser::parse_rec() {
  // Types of the group are appended from index first onward; the definitions inside the group are
  // parsed by parse_type_definition just as top-level ones are.
  const std::size_t first = types_.size();
  while (in_.at_form("type")) {
    in_.next();
    in_.next();
    parse_type_definition();
  }
  in_.expect(TokenKind::RParen);
  // A group with any count but one marks all of its types as not plain, so they never match an
  // implicit function type; a group holding a single type keeps that type's plainness.
  if (types_.size() - first != 1) {
    for (std::size_t i = first; i < types_.size(); ++i) types_[i].plain = false;
  }
}

// Binding first keeps the type index equal to the position in types_: bind_optional counts one per
// type, and one push_back follows.
void ModuleParser::parse_type_definition() {
  bind_optional(Space::Type);
  parse_name_annotation("type");
  TypeDefinition def;
  parse_subtype(def);
  types_.push_back(def);
  in_.expect(TokenKind::RParen);
}

// A type stays plain only if it is a func type without supertypes, "describes" or "descriptor",
// and is not an open "sub". "(sub final (func))" remains plain, while "(sub (func))" and "(sub
// final $t (func))" do not.
void ModuleParser::parse_subtype(TypeDefinition& def) {
  bool plain = true;
  bool sub = false;
  if (in_.at_form("sub")) {
    in_.next();
    in_.next();
    sub = true;
    if (in_.at_keyword("final")) {
      in_.next();
    } else {
      plain = false;
    }
    while (in_.at_index()) {
      parse_type_ref();
      plain = false;
    }
  }
  if (in_.at_form("describes")) {
    in_.next();
    in_.next();
    parse_type_ref();
    in_.expect(TokenKind::RParen);
    plain = false;
  }
  if (in_.at_form("descriptor")) {
    in_.next();
    in_.next();
    parse_type_ref();
    in_.expect(TokenKind::RParen);
    plain = false;
  }
  parse_composite(def);
  if (sub) in_.expect(TokenKind::RParen);
  def.plain = plain && def.kind == CompositeKind::Func;
}

void ModuleParser::parse_composite(TypeDefinition& def) {
  in_.expect(TokenKind::LParen);
  const Token keyword = in_.peek();
  if (in_.at_keyword("func")) {
    in_.next();
    def.kind = CompositeKind::Func;
    // Params and then results are appended to pool_ from this point, so the signature occupies
    // pool_[begin, begin + params + results).
    def.signature.begin = static_cast<std::uint32_t>(pool_.size());
    def.signature.params = parse_params(true, false);
    def.signature.results = parse_results();
  } else if (in_.at_keyword("struct")) {
    in_.next();
    def.kind = CompositeKind::Struct;
    while (in_.at_form("field")) {
      in_.next();
      in_.next();
      // A named field holds exactly one field type. The per-type name map is created only on the
      // first name, so def.fields stays NONE for a struct without named fields.
      if (in_.at(TokenKind::Id)) {
        const Token id = in_.next();
        const std::string_view name = take_id(id);
        if (def.fields == TypeDefinition::NONE) {
          def.fields = static_cast<std::uint32_t>(field_maps_.size());
          field_maps_.emplace_back();
        }
        auto& fields = field_maps_[def.fields];
        if (!fields.emplace(name, 0).second) in_.fail(id.offset, "duplicate field " + shown_id(name));
        parse_fieldtype();
      } else {
        while (!in_.at(TokenKind::RParen)) parse_fieldtype();
      }
      in_.expect(TokenKind::RParen);
    }
  } else if (in_.at_keyword("array")) {
    in_.next();
    def.kind = CompositeKind::Array;
    parse_fieldtype();
  } else {
    in_.unexpected(keyword);
  }
  in_.expect(TokenKind::RParen);
}

// Struct and array field types are checked but not stored; the packed types i8 and i16 are allowed
// only here.
void ModuleParser::parse_fieldtype() {
  const bool mut = in_.at_form("mut");
  if (mut) {
    in_.next();
    in_.next();
  }
  if (in_.at_keyword("i8") || in_.at_keyword("i16")) {
    in_.next();
  } else {
    parse_valtype();
  }
  if (mut) in_.expect(TokenKind::RParen);
}

// Anything other than a numeric keyword is parsed as a reference type, and parse_reftype reports
// what fits neither.
ValType ModuleParser::parse_valtype() {
  const Token& token = in_.peek();
  if (token.kind == TokenKind::Keyword) {
    const std::string_view word = in_.text_of(token);
    if (const auto kind = numeric_type(word)) {
      in_.next();
      ValType type;
      type.kind = *kind;
      return type;
    }
  }
  return parse_reftype();
}

// Lets parse_elem_list tell a reference type (a shorthand keyword or "(ref") apart from a list of
// bare function indices.
bool ModuleParser::at_reftype() {
  const Token& token = in_.peek();
  if (token.kind == TokenKind::Keyword) return ref_abbreviation(in_.text_of(token)).has_value();
  return in_.at_form("ref");
}

// Accepts a shorthand keyword, which is always nullable, or "(ref null? heaptype)". Any other
// keyword, such as "i32" where only a reference type may stand, is unexpected.
ValType ModuleParser::parse_reftype() {
  ValType type;
  type.kind = ValType::Kind::Ref;
  const Token& token = in_.peek();
  if (token.kind == TokenKind::Keyword) {
    if (const auto heap = ref_abbreviation(in_.text_of(token))) {
      in_.next();
      type.nullable = true;
      type.heap = *heap;
      return type;
    }
    in_.unexpected(token);
  }
  in_.expect_form("ref");
  if (in_.at_keyword("null")) {
    in_.next();
    type.nullable = true;
  }
  parse_heaptype(type);
  in_.expect(TokenKind::RParen);
  return type;
}

// Accepts an abstract keyword, "(exact typeidx)" or a bare type index. For an index, heap becomes
// HEAP_INDEX; if the name is not yet known, index stays unresolved and name is kept so finish()
// can fill in index from the type names.
void ModuleParser::parse_heaptype(ValType& type) {
  const Token& token = in_.peek();
  if (token.kind == TokenKind::Keyword) {
    if (const auto heap = abstract_heap(in_.text_of(token))) {
      in_.next();
      type.heap = *heap;
      return;
    }
    in_.unexpected(token);
  }
  if (in_.at_form("exact")) {
    in_.next();
    in_.next();
    type.exact = true;
    if (!in_.at_index()) in_.unexpected_next();
    const TypeRef ref = parse_type_ref();
    type.heap = ValType::HEAP_INDEX;
    type.index = ref.index;
    type.name = ref.name;
    in_.expect(TokenKind::RParen);
    return;
  }
  if (!in_.at_index()) in_.unexpected(token);
  const TypeRef ref = parse_type_ref();
  type.heap = ValType::HEAP_INDEX;
  type.index = ref.index;
  type.name = ref.name;
}

// Appends each param type to pool_ and returns how many there were. "(param $x t)" holds exactly
// one type, while the unnamed form may hold any number, including none. allow_names false makes an
// id unexpected; bind_names binds the id as a local.
std::uint32_t ModuleParser::parse_params(bool allow_names, bool bind_names) {
  std::uint32_t count = 0;
  while (in_.at_form("param")) {
    in_.next();
    in_.next();
    if (in_.at(TokenKind::Id)) {
      const Token id = in_.peek();
      if (!allow_names) in_.unexpected(id);
      in_.next();
      if (bind_names) bind_local(id);
      pool_.push_back(parse_valtype());
      ++count;
    } else {
      while (!in_.at(TokenKind::RParen)) {
        pool_.push_back(parse_valtype());
        ++count;
      }
    }
    in_.expect(TokenKind::RParen);
  }
  return count;
}

std::uint32_t ModuleParser::parse_results() {
  std::uint32_t count = 0;
  while (in_.at_form("result")) {
    in_.next();
    in_.next();
    while (!in_.at(TokenKind::RParen)) {
      pool_.push_back(parse_valtype());
      ++count;
    }
    in_.expect(TokenKind::RParen);
  }
  return count;
}

// Records an explicit "(type x)" together with the inline signature. When both are present, the
// pair is queued for finish() to compare. An inline signature without "(type ...)" becomes a
// candidate implicit type, except for a block with no params and at most one result, which needs
// no type: its pool entries are dropped. For example, a block with "(result i32)" is trimmed,
// while one with "(param i32)" is queued.
void ModuleParser::parse_typeuse(UseContext context, bool bind_names) {
  std::optional<TypeRef> type;
  if (in_.at_form("type")) {
    in_.next();
    in_.next();
    type = parse_type_ref();
    in_.expect(TokenKind::RParen);
  }
  // Block types and call_indirect type uses may not name their params.
  const bool allow_names = context != UseContext::Block && context != UseContext::Indirect;
  Signature sig;
  sig.begin = static_cast<std::uint32_t>(pool_.size());
  sig.params = parse_params(allow_names, bind_names);
  sig.results = parse_results();
  if (type) {
    if (sig.params + sig.results > 0) {
      typeuse_checks_.push_back({*type, sig});
    }
  } else if (context != UseContext::Block || sig.params > 0 || sig.results > 1) {
    implicit_candidates_.push_back(sig);
  } else {
    pool_.resize(sig.begin);
  }
}

// ---------------------------------------------------------------------------
// Module fields

void ModuleParser::parse_import() {
  in_.name();
  in_.name();
  in_.expect(TokenKind::LParen);
  const Token keyword = in_.peek();
  const std::optional<Space> space = extern_space(keyword);
  if (!space) in_.unexpected(keyword);
  in_.next();
  bind_optional(*space);
  parse_name_annotation(space_word(*space));
  switch (*space) {
    case Space::Func: parse_imported_func_type(); break;
    case Space::Table: parse_tabletype(); break;
    case Space::Memory: parse_memtype(); break;
    case Space::Global: parse_globaltype(); break;
    default: parse_typeuse(UseContext::Tag, false); break;
  }
  in_.expect(TokenKind::RParen);
  in_.expect(TokenKind::RParen);
}

// An optional "(exact ...)" wrapper around the type use; the wrapper's closing parenthesis is
// required only when it was opened.
void ModuleParser::parse_imported_func_type() {
  const bool exact = in_.at_form("exact");
  if (exact) {
    in_.next();
    in_.next();
  }
  parse_typeuse(UseContext::Import, false);
  if (exact) in_.expect(TokenKind::RParen);
}

void ModuleParser::parse_func() {
  if (parse_definition_head(Space::Func)) {
    parse_imported_func_type();
    in_.expect(TokenKind::RParen);
    return;
  }
  // Local names are reset for each function before the params are bound, so params and locals
  // share one namespace, and a local reusing a param's name fails.
  local_names_.clear();
  local_set_.clear();
  parse_typeuse(UseContext::Function, true);
  parse_locals();
  parse_instrs(Body::Sequence, true);
  in_.expect(TokenKind::RParen);
}

// Local types are checked but not added to pool_; only signatures live there.
void ModuleParser::parse_locals() {
  while (in_.at_form("local")) {
    in_.next();
    in_.next();
    if (in_.at(TokenKind::Id)) {
      const Token id = in_.next();
      bind_local(id);
      parse_valtype();
    } else {
      while (!in_.at(TokenKind::RParen)) {
        parse_valtype();
      }
    }
    in_.expect(TokenKind::RParen);
  }
}

// The address type is optional; every caller here ignores the result.
bool ModuleParser::parse_addrtype() {
  if (in_.at_keyword("i32") || in_.at_keyword("i64")) {
    in_.next();
    return true;
  }
  return false;
}

void ModuleParser::parse_limits() {
  in_.u64();
  if (in_.at(TokenKind::Nat)) in_.u64();
}

void ModuleParser::parse_tabletype() {
  parse_addrtype();
  parse_limits();
  parse_reftype();
}

// The address type and the limits come first, then an optional "shared" and an optional "(pagesize
// n)".
void ModuleParser::parse_memtype() {
  parse_addrtype();
  parse_limits();
  if (in_.at_keyword("shared")) in_.next();
  if (in_.at_form("pagesize")) {
    in_.next();
    in_.next();
    const Token token = in_.peek();
    const std::uint64_t size = in_.u64();
    // A power of two has exactly one bit set, so size & (size - 1) is zero. For 65536 it is 0 and
    // the size is accepted; for 12 it is 8 and the size fails, as 0 does through the first test.
    if (size == 0 || (size & (size - 1)) != 0) in_.fail(token.offset, "invalid custom page size");
    in_.expect(TokenKind::RParen);
  }
}

void ModuleParser::parse_globaltype() {
  if (in_.at_form("mut")) {
    in_.next();
    in_.next();
    parse_valtype();
    in_.expect(TokenKind::RParen);
    return;
  }
  parse_valtype();
}

// After an optional address type, a Nat starts explicit limits, a reference type and an optional
// init expression. Otherwise a reference type is followed by an inline "(elem ...)", holding
// either expressions or function indices.
void ModuleParser::parse_table() {
  if (parse_definition_head(Space::Table)) {
    parse_tabletype();
    in_.expect(TokenKind::RParen);
    return;
  }
  parse_addrtype();
  if (in_.at(TokenKind::Nat)) {
    parse_limits();
    parse_reftype();
    if (!in_.at(TokenKind::RParen)) parse_instrs(Body::Sequence, false);
  } else {
    parse_reftype();
    in_.expect_form("elem");
    if (in_.at(TokenKind::LParen)) {
      parse_elem_exprs();
    } else {
      while (in_.at_index()) reference(Space::Func);
    }
    in_.expect(TokenKind::RParen);
  }
  in_.expect(TokenKind::RParen);
}

void ModuleParser::parse_memory() {
  if (parse_definition_head(Space::Memory)) {
    parse_memtype();
    in_.expect(TokenKind::RParen);
    return;
  }
  // A Nat at position 0, or at 1 after an address type keyword as in "(memory i64 1)", means
  // explicit limits; otherwise an inline "(data "..."*)" follows.
  if (in_.at(TokenKind::Nat) || in_.at(TokenKind::Nat, 1)) {
    parse_memtype();
  } else {
    parse_addrtype();
    in_.expect_form("data");
    while (in_.at(TokenKind::String)) in_.next();
    in_.expect(TokenKind::RParen);
  }
  in_.expect(TokenKind::RParen);
}

void ModuleParser::parse_global() {
  if (parse_definition_head(Space::Global)) {
    parse_globaltype();
    in_.expect(TokenKind::RParen);
    return;
  }
  // A defined global has its type followed by an init expression; an imported one has only the
  // type.
  parse_globaltype();
  parse_instrs(Body::Sequence, false);
  in_.expect(TokenKind::RParen);
}

// Reads the export name and then "(kind x)"; the referenced item may be defined later, so its name
// may be queued.
void ModuleParser::parse_export() {
  in_.name();
  in_.expect(TokenKind::LParen);
  const Token keyword = in_.peek();
  const std::optional<Space> space = extern_space(keyword);
  if (!space) in_.unexpected(keyword);
  in_.next();
  reference(*space);
  in_.expect(TokenKind::RParen);
  in_.expect(TokenKind::RParen);
}

// Maps the five kinds of importable and exportable items to their spaces; every other token gives
// nullopt, which callers report as unexpected.
std::optional<Space> ModuleParser::extern_space(const Token& keyword) {
  if (keyword.kind != TokenKind::Keyword) return std::nullopt;
  const std::string_view word = in_.text_of(keyword);
  if (word == "func") return Space::Func;
  if (word == "table") return Space::Table;
  if (word == "memory") return Space::Memory;
  if (word == "global") return Space::Global;
  if (word == "tag") return Space::Tag;
  return std::nullopt;
}

// An imported tag and a defined one are both followed only by a type use.
void ModuleParser::parse_tag() {
  if (parse_definition_head(Space::Tag)) {
    parse_typeuse(UseContext::Tag, false);
    in_.expect(TokenKind::RParen);
    return;
  }
  parse_typeuse(UseContext::Tag, false);
  in_.expect(TokenKind::RParen);
}

// Accepts either "(offset instr*)" or a single folded instruction standing for the offset
// expression.
void ModuleParser::parse_offset() {
  if (in_.at_form("offset")) {
    in_.next();
    in_.next();
    parse_instrs(Body::Sequence, false);
    in_.expect(TokenKind::RParen);
    return;
  }
  parse_instrs(Body::Folded, false);
}

// Accepts "func idx*", bare function indices when allow_bare_indices is set (legacy forms only),
// or a reference type followed by element expressions. Each list may be empty.
void ModuleParser::parse_elem_list(bool allow_bare_indices) {
  if (in_.at_keyword("func")) {
    in_.next();
    while (in_.at_index()) reference(Space::Func);
    return;
  }
  if (allow_bare_indices && !at_reftype()) {
    while (in_.at_index()) reference(Space::Func);
    return;
  }
  parse_reftype();
  parse_elem_exprs();
}

// Each element expression is "(item instr*)" or a single folded instruction; the loop ends at the
// first token that is not "(".
void ModuleParser::parse_elem_exprs() {
  while (in_.at(TokenKind::LParen)) {
    if (in_.at_form("item")) {
      in_.next();
      in_.next();
      parse_instrs(Body::Sequence, false);
      in_.expect(TokenKind::RParen);
    } else {
      parse_instrs(Body::Folded, false);
    }
  }
}

// Distinguishes declarative ("declare"), explicit-table, legacy table-index, offset-only active
// and passive segments.
void ModuleParser::parse_elem() {
  bind_optional(Space::Elem);
  parse_name_annotation("element segment");
  if (in_.at_keyword("declare")) {
    in_.next();
    parse_elem_list(false);
  } else if (in_.at_form("table")) {
    in_.next();
    in_.next();
    reference(Space::Table);
    in_.expect(TokenKind::RParen);
    parse_offset();
    parse_elem_list(false);
  } else if (in_.at_index() && in_.at(TokenKind::LParen, 1)) {
    // Table index without "(table ...)", as older texts write it.
    reference(Space::Table);
    parse_offset();
    parse_elem_list(true);
  } else if (in_.at(TokenKind::LParen) && !in_.at_form("ref")) {
    parse_offset();
    parse_elem_list(true);
  } else {
    parse_elem_list(false);
  }
  in_.expect(TokenKind::RParen);
}

// Distinguishes an explicit memory, a legacy memory index followed by "(", an offset alone, and
// the passive form when none of these matches; the data strings that follow may be absent.
void ModuleParser::parse_data() {
  bind_optional(Space::Data);
  parse_name_annotation("data segment");
  if (in_.at_form("memory")) {
    in_.next();
    in_.next();
    reference(Space::Memory);
    in_.expect(TokenKind::RParen);
    parse_offset();
  } else if (in_.at_index() && in_.at(TokenKind::LParen, 1)) {
    // Memory index without "(memory ...)", as older texts write it.
    reference(Space::Memory);
    parse_offset();
  } else if (in_.at(TokenKind::LParen)) {
    parse_offset();
  }
  while (in_.at(TokenKind::String)) in_.next();
  in_.expect(TokenKind::RParen);
}

// ---------------------------------------------------------------------------
// Names

std::string_view ModuleParser::take_id(const Token& token) {
  const std::string_view text = in_.text_of(token);
  if (!token.escaped) {
    std::string unused;
    return id_name(text, false, unused);
  }
  owned_names_.emplace_back();
  return id_name(text, true, owned_names_.back());
}

// Every definition takes the next index whether or not it is named, so in "(func) (func $f)" the
// name $f stands for index 1.
void ModuleParser::bind_optional(Space space) {
  if (in_.at(TokenKind::Id)) {
    const Token id = in_.next();
    bind(space, id);
  } else {
    ++spaces_[static_cast<std::size_t>(space)].count;
  }
}

// The name maps to the space's current count, which becomes its index; a second definition with
// the same name fails at its id.
void ModuleParser::bind(Space space, const Token& id) {
  NameSpace& ns = spaces_[static_cast<std::size_t>(space)];
  const std::string_view name = take_id(id);
  if (!ns.names.emplace(name, ns.count).second) {
    in_.fail(id.offset, std::string("duplicate ") + space_word(space) + " " + shown_id(name));
  }
  ++ns.count;
}

// Sets offset in every case. It returns false for a numeric index, read by u32, and true with name
// set for an id; any other token is unexpected.
bool ModuleParser::read_index(std::string_view& name, std::size_t& offset) {
  const Token token = in_.peek();
  offset = token.offset;
  if (token.kind == TokenKind::Nat) {
    in_.u32();
    return false;
  }
  if (token.kind != TokenKind::Id) in_.unexpected(token);
  in_.next();
  name = take_id(token);
  return true;
}

// Only a name not yet bound is queued, to be checked in finish() once all definitions are known;
// numeric indexes are not range-checked here.
void ModuleParser::reference(Space space) {
  std::string_view name;
  std::size_t offset;
  if (read_index(name, offset) && !spaces_[static_cast<std::size_t>(space)].names.contains(name)) {
    pending_.push_back({space, name, offset});
  }
}

// Resolves the name at once if the type is already bound. Otherwise index keeps its default and
// the name is queued; resolve_type later looks it up again by name.
TypeRef ModuleParser::parse_type_ref() {
  const Token token = in_.peek();
  TypeRef ref;
  ref.offset = token.offset;
  if (token.kind == TokenKind::Nat) {
    ref.index = in_.u32();
    return ref;
  }
  if (token.kind != TokenKind::Id) in_.unexpected(token);
  in_.next();
  ref.name = take_id(token);
  const auto& names = spaces_[static_cast<std::size_t>(Space::Type)].names;
  const auto found = names.find(ref.name);
  if (found == names.end()) {
    pending_.push_back({Space::Type, ref.name, token.offset});
  } else {
    ref.index = found->second;
  }
  return ref;
}

// The set answers the query once it exists; before that the list is searched in order.
bool ModuleParser::has_local(std::string_view name) const {
  if (!local_set_.empty()) return local_set_.contains(name);
  for (std::string_view other : local_names_) {
    if (other == name) return true;
  }
  return false;
}

// When the sixteenth name is added, the set is built from all of them, and afterwards each new
// name goes into both. A function with 15 locals therefore never builds the set.
void ModuleParser::bind_local(const Token& id) {
  const std::string_view name = take_id(id);
  if (has_local(name)) in_.fail(id.offset, "duplicate local " + shown_id(name));
  local_names_.push_back(name);
  if (!local_set_.empty()) {
    local_set_.insert(name);
  } else if (local_names_.size() >= LOCAL_SET_THRESHOLD) {
    local_set_.insert(local_names_.begin(), local_names_.end());
  }
}

// Locals are checked immediately, because params and locals are all bound before the body; numeric
// local indexes are not checked.
void ModuleParser::reference_local() {
  std::string_view name;
  std::size_t offset;
  if (read_index(name, offset) && !has_local(name)) in_.fail(offset, "unknown local " + shown_id(name));
}

// ---------------------------------------------------------------------------
// End of module: resolution and inline type checks

std::uint32_t ModuleParser::resolve_type(const TypeRef& ref) {
  if (ref.name.empty()) return ref.index;
  return spaces_[static_cast<std::size_t>(Space::Type)].names.at(ref.name);
}

// Compares counts first and then every value type. type indexes are compared only for concrete
// heaps, and names are not compared, since finish() has already resolved them to indexes.
bool ModuleParser::same_signature(const Signature& a, const Signature& b) const {
  if (a.params != b.params || a.results != b.results) return false;
  for (std::uint32_t i = 0; i < a.params + a.results; ++i) {
    const ValType& x = pool_[a.begin + i];
    const ValType& y = pool_[b.begin + i];
    if (x.kind != y.kind || x.nullable != y.nullable || x.exact != y.exact || x.heap != y.heap ||
        (x.heap == ValType::HEAP_INDEX && x.index != y.index)) {
      return false;
    }
  }
  return true;
}

// Builds a byte string: the two counts as raw 4-byte values, then for each type its kind, flags
// (bit 0 nullable, bit 1 exact), heap and the type index, or 0 for an abstract heap. This lets
// signatures be deduplicated in an unordered_set.
std::string ModuleParser::signature_key(const Signature& sig) const {
  std::string key;
  key.reserve(8 + 8 * (sig.params + sig.results));
  const auto put32 = [&](std::uint32_t v) { key.append(reinterpret_cast<const char*>(&v), sizeof v); };
  put32(sig.params);
  put32(sig.results);
  for (std::uint32_t i = 0; i < sig.params + sig.results; ++i) {
    const ValType& t = pool_[sig.begin + i];
    key.push_back(static_cast<char>(t.kind));
    key.push_back(static_cast<char>(t.nullable | (t.exact << 1)));
    key.push_back(static_cast<char>(t.heap));
    put32(t.heap == ValType::HEAP_INDEX ? t.index : 0);
  }
  return key;
}

// Runs at most once, from finish() after the pool's names have been resolved, so the keys hold
// final indexes. Implicit types follow the defined ones in order of first appearance, skipping any
// signature a plain definition or an earlier candidate already gives. For example, with two types,
// one of them a plain "(func (param i32))", and candidates (param i32), (result i64), (result
// i64), only (result i64) is added, as type 2.
void ModuleParser::compute_implicit_types() {
  if (implicit_computed_) return;
  implicit_computed_ = true;
  std::unordered_set<std::string> seen;
  for (const TypeDefinition& def : types_) {
    if (def.plain) seen.insert(signature_key(def.signature));
  }
  for (const Signature& sig : implicit_candidates_) {
    if (seen.insert(signature_key(sig)).second) implicit_types_.push_back(sig);
  }
}

// Keeps the error with the smallest offset across all checks. Unknown names are thrown first,
// because the lookups that follow use at() and require every name to be bound.
void ModuleParser::finish() {
  std::optional<ParseFailure> first;
  const auto consider = [&](std::size_t offset, std::string message) {
    if (!first || offset < first->offset) first = ParseFailure{offset, std::move(message)};
  };
  for (const PendingName& p : pending_) {
    if (!spaces_[static_cast<std::size_t>(p.space)].names.contains(p.name)) {
      consider(p.offset, std::string("unknown ") + space_word(p.space) + " " + shown_id(p.name));
    }
  }
  if (first) throw *first;

  const auto& type_names = spaces_[static_cast<std::size_t>(Space::Type)].names;
  // Fills in the index of every concrete heap type that was written by name before its definition
  // appeared.
  for (ValType& t : pool_) {
    if (!t.name.empty()) t.index = type_names.at(t.name);
  }
  // Each field reference must name a field of a struct type that has named fields; an index past
  // types_ or a non-struct type also counts as unknown.
  for (const FieldRef& ref : field_refs_) {
    const std::uint32_t index = resolve_type(ref.type);
    const bool found = index < types_.size() && types_[index].kind == CompositeKind::Struct &&
                       types_[index].fields != TypeDefinition::NONE &&
                       field_maps_[types_[index].fields].contains(ref.field);
    if (!found) consider(ref.offset, "unknown field " + shown_id(ref.field));
  }
  for (const TypeUseCheck& check : typeuse_checks_) {
    const std::uint32_t index = resolve_type(check.type);
    const Signature* def = nullptr;
    // An index past the defined types refers to an implicit type. With 3 defined types and 1
    // implicit type, index 3 is accepted, while 4 gives "unknown type 4".
    if (index < types_.size()) {
      if (types_[index].kind == CompositeKind::Func) def = &types_[index].signature;
    } else {
      compute_implicit_types();
      const std::size_t k = index - types_.size();
      if (k >= implicit_types_.size()) {
        consider(check.type.offset, "unknown type " + std::to_string(index));
        continue;
      }
      def = &implicit_types_[k];
    }
    // def stays null when the index names a struct or array type, which is reported as a mismatch.
    if (def == nullptr || !same_signature(*def, check.signature)) {
      consider(check.type.offset, "inline function type does not match its definition");
    }
  }
  if (first) throw *first;
}

}  // namespace quarnel::wast
