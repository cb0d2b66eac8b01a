/*
 * Decides which words may be typed at a word position from the stack of forms open before it,
 * outermost first. word_choices takes one of two paths. When the innermost form was just opened
 * and has an empty head, group_choices asks what may open a group inside the form around it.
 * Otherwise bare_choices asks what may stand as a bare word in the innermost form. Both read the
 * form's head, its parent's head and the form's own state (last word, whether its body has begun,
 * word count) and return keywords, a family of type words and whether instructions may follow;
 * type_words turns that family into names.
 */
#include "features/completion_forms.h"

#include <initializer_list>

#include "diagnostics_core/arity.h"
#include "features/hover_docs.h"

namespace quarnel {

namespace {

using Words = std::initializer_list<std::string_view>;

// The fields a module takes; at the top level they follow "module" itself, inside "(module" they
// stand alone.
constexpr std::string_view MODULE_FIELDS[] = {"type",  "rec", "import", "export", "func", "global",
                                              "table", "memory", "tag", "elem",   "data", "start"};

constexpr std::string_view VALUE_TYPES[] = {
    "i32",    "i64",       "f32",         "f64",           "v128",  "funcref", "externref", "anyref",
    "eqref",  "i31ref",    "structref",   "arrayref",      "exnref", "nullref", "nullfuncref",
    "nullexternref", "nullexnref"};

// The value types with the packed i8 and i16 inserted after v128.
constexpr std::string_view STORAGE_TYPES[] = {
    "i32",    "i64",       "f32",         "f64",           "v128",  "i8",      "i16",       "funcref",
    "externref", "anyref", "eqref",       "i31ref",        "structref", "arrayref", "exnref", "nullref",
    "nullfuncref", "nullexternref", "nullexnref"};

constexpr std::string_view REFERENCE_TYPES[] = {"funcref", "externref",   "anyref",        "eqref",
                                                "i31ref",  "structref",   "arrayref",      "exnref",
                                                "nullref", "nullfuncref", "nullexternref", "nullexnref"};

// In the same order as the reference shorthands above, each without its "ref" suffix or under its
// bottom-type name.
constexpr std::string_view HEAP_TYPES[] = {"func",  "extern", "any",      "eq",  "i31",   "struct",
                                           "array", "exn",    "none",     "nofunc", "noextern", "noexn"};

constexpr std::string_view CATCH_KEYWORDS[] = {"catch", "catch_ref", "catch_all", "catch_all_ref"};


// These words open both flat block-type groups and folded block forms below.
constexpr std::string_view BLOCK_KEYWORDS[] = {"block", "loop", "if", "try_table"};

bool is_block_keyword(std::string_view word) {
  for (std::string_view k : BLOCK_KEYWORDS)
    if (k == word) return true;
  return false;
}

// A word that opens an instruction: a row of the arity table, a block, a
// documented dotted mnemonic or a SIMD one.
bool is_instruction(std::string_view word) {
  // The documentation and SIMD tables are only consulted for dotted words, so an undotted word
  // must be a block keyword or have an arity row.
  return is_block_keyword(word) || lookup_instruction_arity(word) ||
         (word.find('.') != std::string_view::npos &&
          (lookup_doc(KEYWORD_DOCS, word) || simd_arity(word)));
}

// Every place built here counts as known; the keywords are copied in the given order, which is the
// order offered.
WordChoices choices(Words keywords, TypeWords types = TypeWords::None, bool instructions = false) {
  return WordChoices{true, std::vector<std::string_view>(keywords), types, instructions};
}

WordChoices instructions_only() { return choices({}, TypeWords::None, true); }

// The head of the form around `forms[i]`, empty at the top.
std::string_view parent_head(std::span<const EnclosingForm> forms, std::size_t i) {
  // Forms run outermost first, so the parent is the entry before; the outermost form has an empty
  // parent, which callers read as the module level.
  return i == 0 ? std::string_view() : forms[i - 1].head;
}

// A body's "(": the header groups while no instruction has stood, then the
// instructions.
WordChoices body_groups(const EnclosingForm& form, Words header, std::span<const std::string_view> also = {}) {
  // Instructions are always allowed; the header keywords, then `also`, are added only while the
  // body has not begun. So "(func (param i32) (" offers the header groups, while "(func i32.const
  // 0 (" offers only instructions.
  WordChoices out = instructions_only();
  if (!form.body) {
    out.keywords.assign(header);
    out.keywords.insert(out.keywords.end(), also.begin(), also.end());
  }
  return out;
}

// What opens a group inside `forms[i]`.
WordChoices group_choices(std::span<const EnclosingForm> forms, std::size_t i) {
  // No open form is the top level: "module" first, then every module field.
  if (forms.empty()) {
    WordChoices top = choices({"module"});
    top.keywords.insert(top.keywords.end(), std::begin(MODULE_FIELDS), std::end(MODULE_FIELDS));
    return top;
  }
  const EnclosingForm& form = forms[i];
  const std::string_view head = form.head;
  const std::string_view parent = parent_head(forms, i);
  // A form with no form around it, or directly under "module", counts as a module field.
  const bool in_module = parent.empty() || parent == "module";
  // A flat block instruction takes its block type in groups after it.
  if (is_block_keyword(form.last_word) && form.last_word.data() != head.data()) {
    WordChoices out = instructions_only();
    out.keywords = {"type", "param", "result"};
    if (form.last_word == "try_table") {
      out.keywords.insert(out.keywords.end(), std::begin(CATCH_KEYWORDS), std::end(CATCH_KEYWORDS));
    }
    return out;
  }
  // Inside "(module" the fields come without "module" itself, unlike the top level.
  if (head == "module") return WordChoices{true, {std::begin(MODULE_FIELDS), std::end(MODULE_FIELDS)}};
  if (head == "rec") return choices({"type"});
  // A "type" group elsewhere, such as "(func (type", only takes an index, so it is known but
  // offers no keyword.
  if (head == "type") return in_module || parent == "rec" ? choices({"func", "struct", "array", "sub"}) : choices({});
  if (head == "sub") return choices({"func", "struct", "array"});
  if (head == "struct") return choices({"field"});
  if (head == "field" || head == "array") return choices({"mut", "ref"});
  if (head == "mut" || head == "param" || head == "result" || head == "local") return choices({"ref"});
  // A func is a function type under type or sub and an imported signature under import. It is a
  // full definition with a body only as a module field; nested anywhere else it offers nothing.
  if (head == "func") {
    if (parent == "type" || parent == "sub") return choices({"param", "result"});
    if (parent == "import") return choices({"type", "param", "result"});
    if (!in_module) return choices({});
    return body_groups(form, {"type", "import", "export", "param", "result", "local"});
  }
  // A global's and a table's type, then the instructions of its initial
  // value.
  if (head == "global") {
    if (parent == "import") return choices({"mut", "ref"});
    if (!in_module) return choices({});
    return form.body ? instructions_only() : choices({"import", "export", "mut", "ref"});
  }
  if (head == "table") {
    if (parent == "import") return choices({"ref"});
    if (!in_module) return choices({});
    // A table with a body also offers "elem" for an inline segment alongside the instructions.
    return form.body ? choices({"elem"}, TypeWords::None, true) : choices({"import", "export", "ref"});
  }
  if (head == "memory") return in_module ? choices({"import", "export", "data"}) : choices({});
  if (head == "tag") {
    if (parent == "import") return choices({"type", "param"});
    return in_module ? choices({"import", "export", "type", "param"}) : choices({});
  }
  if (head == "import") return choices({"func", "global", "table", "memory", "tag"});
  if (head == "export") return in_module ? choices({"func", "global", "table", "memory", "tag"}) : choices({});
  if (head == "elem") return choices({"table", "offset", "item", "ref"}, TypeWords::None, true);
  if (head == "data") return choices({"memory", "offset"}, TypeWords::None, true);
  if (head == "offset" || head == "item") return instructions_only();
  if (head == "if") {
    WordChoices out = body_groups(form, {"type", "param", "result"});
    // Only one branch keyword is offered: "then" until the then-branch is closed, "else" after it.
    out.keywords.push_back(form.then_closed ? "else" : "then");
    return out;
  }
  if (head == "try_table") {
    // The block type comes before the catch clauses.
    if (form.last_group.starts_with("catch")) return body_groups(form, {}, CATCH_KEYWORDS);
    return body_groups(form, {"type", "param", "result"}, CATCH_KEYWORDS);
  }
  if (head == "block" || head == "loop" || head == "try") return body_groups(form, {"type", "param", "result"});
  if (head == "then" || head == "else" || head == "do") return instructions_only();
  if (head == "call_indirect" || head == "return_call_indirect") {
    return choices({"type", "param", "result"}, TypeWords::None, true);
  }
  if (head == "select") return choices({"result"}, TypeWords::None, true);
  if (head == "ref.test" || head == "ref.cast" || head == "br_on_cast" || head == "br_on_cast_fail") {
    return choices({"ref"}, TypeWords::None, true);
  }
  // Any other folded instruction takes only folded instructions as its operand groups.
  if (is_instruction(head)) return instructions_only();
  // These places are known but open no group; a head not matched anywhere leaves the place
  // unknown.
  if (head.empty() || head == "ref" || head == "start" || head.starts_with("catch") || head == "delegate") {
    return choices({});
  }
  return {};
}

// What stands as a bare word inside `forms.back()`.
WordChoices bare_choices(std::span<const EnclosingForm> forms) {
  // With no open form a bare word's place is unknown.
  if (forms.empty()) return {};
  const std::size_t i = forms.size() - 1;
  const EnclosingForm& form = forms[i];
  const std::string_view head = form.head;
  const std::string_view parent = parent_head(forms, i);
  // Tested before the head because ref.null can stand flat in any body: "(func ref.null " offers
  // the heap types.
  if (form.last_word == "ref.null") return choices({}, TypeWords::Heap);
  if (head == "param" || head == "result" || head == "local") return choices({}, TypeWords::Value);
  if (head == "mut") {
    // A mut inside a field or array wraps a storage type, and elsewhere, as in a global, a value
    // type.
    const bool storage = parent == "field" || parent == "array";
    return choices({}, storage ? TypeWords::Storage : TypeWords::Value);
  }
  if (head == "field") return choices({}, TypeWords::Storage);
  // Only an array that defines a type takes a storage type here; an "array" elsewhere falls
  // through to an unknown place.
  if (head == "array" && (parent == "type" || parent == "sub" || parent == "rec")) {
    return choices({}, TypeWords::Storage);
  }
  // words counts the words already in the form, so "null" is offered only first: "(ref " offers
  // null and the heap types, "(ref null " only the heap types.
  if (head == "ref") return form.words == 0 ? choices({"null"}, TypeWords::Heap) : choices({}, TypeWords::Heap);
  if (head == "sub") return choices({"final"});
  if (head == "global") return form.body ? instructions_only() : choices({}, TypeWords::Value);
  if (head == "table") return form.body ? instructions_only() : choices({}, TypeWords::Reference);
  // A segment's bare words are the "declare" mode, the "func" shorthand or its element reference
  // type.
  if (head == "elem") return choices({"declare", "func"}, TypeWords::Reference);
  if (head == "func" || head == "block" || head == "loop" || head == "if" || head == "try_table" || head == "try" ||
      head == "then" || head == "else" || head == "do" || head == "offset" || head == "item") {
    return instructions_only();
  }
  // Inside a folded instruction only its immediates stand bare.
  if (is_instruction(head) || head == "module" || head == "data" || head == "import" || head == "export" ||
      head == "memory" || head == "type" || head == "struct" || head == "rec" || head == "tag") {
    return choices({});
  }
  // Any other head leaves the place unknown.
  return {};
}

}  // namespace

// When the innermost form is the group being typed, it is dropped and the choices come from the
// form around it; an empty remainder reaches the top-level case.
WordChoices word_choices(std::span<const EnclosingForm> forms) {
  if (!forms.empty() && forms.back().head.empty()) {
    // The group opened last is the one being typed: what opens in the form
    // around it.
    const std::span<const EnclosingForm> around = forms.first(forms.size() - 1);
    return group_choices(around, around.empty() ? 0 : around.size() - 1);
  }
  return bare_choices(forms);
}

// None, and any value outside the enum, yields an empty span.
std::span<const std::string_view> type_words(TypeWords types) {
  switch (types) {
    case TypeWords::Value: return VALUE_TYPES;
    case TypeWords::Storage: return STORAGE_TYPES;
    case TypeWords::Reference: return REFERENCE_TYPES;
    case TypeWords::Heap: return HEAP_TYPES;
    case TypeWords::None: break;
  }
  return {};
}

}  // namespace quarnel
