// Documents nested deeply in every shape the grammar nests: the whole
// analysis of an open document (parse, symbol tables, syntax and semantic
// diagnostics, the reference parser, the requests at the innermost point and
// on a name the whole document refers to, the incremental re-parse) runs on
// a thread with a 256 KiB stack, so a walk that recurses once per level
// overflows it at once. The depth is 10,000 levels; QUARNEL_DEEP_NESTING_DEPTH
// sets another (100000 is the depth a release is checked at).

#include <gtest/gtest.h>
#include <pthread.h>
#include <tree_sitter/api.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "diagnostics_core/diagnostics.h"
#include "diagnostics_core/tree_sitter.h"
#include "features/call_info.h"
#include "features/completion.h"
#include "features/definition.h"
#include "features/document_symbols.h"
#include "features/folding.h"
#include "features/hover.h"
#include "features/references_core.h"
#include "features/rename.h"
#include "features/signature.h"
#include "native/server/request_frame.h"
#include "parser/module_symbols.h"
#include "tree_sitter_bindings/parser.h"
#include "utils/index_kind.h"
#include "wast/parser.h"

namespace quarnel {
namespace {

constexpr std::size_t STACK_BYTES = 256 * 1024;

std::size_t depth() {
  const char* set = std::getenv("QUARNEL_DEEP_NESTING_DEPTH");
  return set ? std::strtoull(set, nullptr, 10) : 10'000;
}

// Nesting where the grammar expects none (or left open at the end) ends in
// one error node that gathers every token of it, tens of thousands of
// children; analysing that node at 100,000 levels takes many minutes, so
// these shapes stop at 40,000.
std::size_t error_depth() { return std::min<std::size_t>(depth(), 40'000); }

// Runs `f` to its end on a new thread with a stack of `bytes`.
template <typename F>
void run_on_small_stack(std::size_t bytes, F f) {
  pthread_attr_t attr;
  ASSERT_EQ(pthread_attr_init(&attr), 0);
  ASSERT_EQ(pthread_attr_setstacksize(&attr, bytes), 0);
  pthread_t thread;
  auto body = [](void* arg) -> void* {
    (*static_cast<F*>(arg))();
    return nullptr;
  };
  ASSERT_EQ(pthread_create(&thread, &attr, body, &f), 0);
  pthread_join(thread, nullptr);
  pthread_attr_destroy(&attr);
}

std::string repeat(std::string_view piece, std::size_t n) {
  std::string out;
  out.reserve(piece.size() * n);
  for (std::size_t i = 0; i < n; ++i) out += piece;
  return out;
}

// `open` n times, then `middle`, then `close` n times.
std::string nest(std::string_view open, std::string_view middle, std::string_view close, std::size_t n = depth()) {
  return repeat(open, n) + std::string(middle) + repeat(close, n);
}

struct Shape {
  const char* name;
  std::string text;
  // Written once in the text: the requests are made on it, and replacing it
  // with `broken` (when set) makes exactly one Error finding, next to
  // `fault_at` (next to `innermost` when empty).
  std::string_view innermost;
  std::string_view broken;
  bool valid = true;  // no syntax error, no Error finding, nothing from the reference parser
  std::string_view fault_at = {};
};

// The function's parameter is named in its header and read at the end of
// the body, so that definition, references and rename on it walk the whole
// body.
std::string in_function(std::string_view body) {
  return "(module\n(func $f (param $p i32) (result i32)\n" + std::string(body) + "\nlocal.get $p\ndrop))\n";
}

// Two chains of struct types, each referring to the one before, and a global
// of the last type of one chain initialised with the other's: the last types
// are equivalent exactly when the first ones are.
std::string type_chains(std::size_t n) {
  std::string text = "(module\n(type $a0 (struct))\n(type $b0 (struct))\n";
  for (std::size_t i = 1; i <= n; ++i) {
    for (char chain : {'a', 'b'})
      text += "(type $" + std::string(1, chain) + std::to_string(i) + " (struct (field (ref null $" +
              std::string(1, chain) + std::to_string(i - 1) + "))))\n";
  }
  const std::string last = std::to_string(n);
  return text + "(global $g (ref null $a" + last + ") (ref.null $b" + last + ")))\n";
}

std::vector<Shape> shapes() {
  constexpr std::string_view C7 = "(i32.const 7)";
  constexpr std::string_view F7 = "(f32.const 7)";
  constexpr std::string_view FLAT_C7 = "i32.const 7";
  constexpr std::string_view FLAT_F7 = "f32.const 7";
  std::vector<Shape> list;
  list.push_back({"folded_blocks", in_function(nest("(block (result i32)\n", C7, ")\n")), C7, F7});
  list.push_back({"flat_blocks", in_function(nest("block (result i32)\n", FLAT_C7, "\nend")), FLAT_C7, FLAT_F7});
  list.push_back({"labelled_blocks", in_function(nest("(block $l (result i32)\n", "(br $l (i32.const 7))", ")\n")),
                  "(br $l (i32.const 7))", "(br $l (f32.const 7))"});
  list.push_back({"folded_loops", in_function(nest("(loop (result i32)\n", C7, ")\n")), C7, F7});
  list.push_back({"folded_ifs",
                  in_function(nest("(if (result i32) (i32.const 1)\n(then\n", C7, ")\n(else (i32.const 8)))")), C7,
                  F7});
  list.push_back({"folded_if_conditions",
                  in_function("(i32.eqz\n" +
                              nest("(if (result i32) (i32.eqz\n", C7, ") (then (i32.const 1)) (else (i32.const 2)))") +
                              ")"),
                  C7, F7});
  list.push_back({"flat_ifs", in_function(nest("i32.const 1\nif (result i32)\n", FLAT_C7, "\nelse\ni32.const 8\nend")),
                  FLAT_C7, FLAT_F7});
  list.push_back({"folded_operands", in_function(nest("(i32.add (i32.const 1)\n", C7, ")")), C7, F7});
  list.push_back({"folded_try_tables", in_function(nest("(try_table (result i32)\n", C7, ")\n")), C7, F7});
  list.push_back({"flat_try_tables", in_function(nest("try_table (result i32)\n", FLAT_C7, "\nend")), FLAT_C7,
                  FLAT_F7});
  list.push_back({"folded_legacy_tries",
                  in_function(nest("(try (result i32)\n(do\n", C7, ")\n(catch_all (i32.const 1)))\n")), C7, {}});
  list.push_back({"flat_legacy_tries",
                  in_function(nest("try (result i32)\n", FLAT_C7, "\ncatch_all\ni32.const 1\nend")), FLAT_C7,
                  FLAT_F7});
  list.push_back({"mixed_blocks", in_function(nest("(block (result i32)\nloop (result i32)\n", FLAT_C7, "\nend)")),
                  FLAT_C7, FLAT_F7});
  list.push_back({"global_initialiser",
                  "(module\n(global $g i32\n" + nest("(i32.add (i32.const 1)\n", C7, ")") + "))\n", C7,
                  "(local.get 0)"});
  list.push_back({"type_chains", type_chains(depth()), "(type $b0 (struct))", "(type $b0 (struct (field i32)))",
                  true, "(global $g"});
  list.push_back({"call_indirect_chain",
                  "(module\n(type $t (func))\n(table 1 funcref)\n(func $f\n" +
                      repeat("call_indirect (type $t)\n", depth()) + "nop))\n",
                  "nop", {}, false});
  // Broken documents: only that they are analysed to the end.
  list.push_back({"open_parentheses", "(module\n(func $f\n" + repeat("(", depth()) + "nop\n", "nop", {}, false});
  list.push_back({"unclosed_folded_blocks",
                  "(module\n(func $f\n" + repeat("(block $l (result i32)\n", error_depth()) + "nop\n", "nop", {},
                  false});
  list.push_back({"unclosed_flat_blocks", "(module\n(func $f\n" + repeat("block\n", error_depth()) + "nop))\n", "nop",
                  {}, false});
  list.push_back({"blocks_in_a_local",
                  "(module\n(func $f (local i32 " + nest("(block\n", "nop", ")\n", error_depth()) + ")))\n", "nop", {}, false});
  list.push_back({"blocks_in_a_field_type",
                  "(module\n(type $t (struct (field " + nest("(block\n", "nop", ")\n", error_depth()) + "))))\n", "nop", {}, false});
  list.push_back({"blocks_in_a_global_type",
                  "(module\n(global $g (ref null " + nest("(block\n", "nop", ")\n", error_depth()) + ") (ref.null func)))\n", "nop",
                  {}, false});
  return list;
}

struct LineColumn {
  std::uint32_t line = 0;
  std::uint32_t character = 0;
};

LineColumn position_of(std::string_view text, std::size_t offset) {
  const std::size_t line_start = text.rfind('\n', offset == 0 ? 0 : offset - 1);
  const auto line = static_cast<std::uint32_t>(std::count(text.begin(), text.begin() + offset, '\n'));
  const std::size_t start = line_start == std::string_view::npos ? 0 : line_start + 1;
  return {line, static_cast<std::uint32_t>(offset - start)};
}

struct TreeDeleter {
  void operator()(TSTree* tree) const { ts_tree_delete(tree); }
};
struct ParserDeleter {
  void operator()(TSParser* parser) const { ts_parser_delete(parser); }
};

struct Analysis {
  bool finished = false;
  std::vector<DiagnosticRecord> syntax;
  std::vector<DiagnosticRecord> semantic;
  bool reference_parser_error = false;
  std::size_t references = 0;  // to the name at the second request point
};

// Everything the server computes for an open document, the requests at
// `at` and at the first "$p" (byte offsets on an ASCII text).
Analysis analyse(const std::string& text, std::size_t at) {
  Analysis result;
  std::unique_ptr<TSParser, ParserDeleter> parser(create_parser());
  std::unique_ptr<TSTree, TreeDeleter> tree(
      ts_parser_parse_string(parser.get(), nullptr, text.data(), static_cast<std::uint32_t>(text.size())));
  if (!tree) return result;
  result.syntax = compute_syntax_diagnostics(tree.get(), text);
  std::vector<ModuleSymbols> modules = collect_module_symbols(tree.get(), text);
  result.semantic = compute_semantic_diagnostics(tree.get(), text, modules);

  auto buffer = wast::make_parse_buffer(text);
  if (auto* parsed = std::get_if<wast::ParseBuffer>(&buffer))
    result.reference_parser_error = wast::parse_module(*parsed).has_value();
  else
    result.reference_parser_error = true;

  const RequestContext document = document_context(text, tree.get(), modules);
  folding_ranges(document);
  document_symbols(document);
  const std::size_t name = text.find("$p");
  for (std::size_t offset : {at, at + 1, name + 1}) {
    if (offset > text.size()) continue;
    LineColumn p = position_of(text, offset);
    const RequestContext request = context_at(text, tree.get(), modules, {p.line, p.character});
    hover(request);
    completions(request);
    signature_help(request);
    call_info_from_tree(tree.get(), text, request.cursor.offset);
    cursor_index_kind(tree.get(), text, p.line, request.cursor.offset);
    definition(request);
    prepare_rename(request);
    rename(request);
    result.references = references(request, true).size();
  }
  // An edit at the innermost point, then the incremental re-parse.
  TSInputEdit edit{};
  edit.start_byte = edit.old_end_byte = edit.new_end_byte = static_cast<std::uint32_t>(at);
  LineColumn p = position_of(text, at);
  edit.start_point = edit.old_end_point = edit.new_end_point = {p.line, p.character};
  ts_tree_edit(tree.get(), &edit);
  std::unique_ptr<TSTree, TreeDeleter> reparsed(
      ts_parser_parse_string(parser.get(), tree.get(), text.data(), static_cast<std::uint32_t>(text.size())));
  result.finished = reparsed != nullptr;
  return result;
}

std::vector<const DiagnosticRecord*> errors(const std::vector<DiagnosticRecord>& diagnostics) {
  std::vector<const DiagnosticRecord*> out;
  for (const DiagnosticRecord& d : diagnostics)
    if (d.severity == DiagnosticSeverity::Error) out.push_back(&d);
  return out;
}

TEST(DeepNesting, EveryShapeIsAnalysedOnASmallStack) {
  for (const Shape& shape : shapes()) {
    SCOPED_TRACE(shape.name);
    const std::size_t at = shape.text.find(shape.innermost);
    ASSERT_NE(at, std::string::npos);
    Analysis analysis;
    run_on_small_stack(STACK_BYTES, [&] { analysis = analyse(shape.text, at); });
    ASSERT_TRUE(analysis.finished);
    if (!shape.valid) continue;
    for (const DiagnosticRecord& d : analysis.syntax) ADD_FAILURE() << d.message;
    for (const DiagnosticRecord* d : errors(analysis.semantic)) ADD_FAILURE() << d->message;
    EXPECT_FALSE(analysis.reference_parser_error);
    // "$p" is declared and read once in a function.
    if (shape.text.starts_with("(module\n(func $f (param $p")) EXPECT_EQ(analysis.references, 2u);
  }
}

// The innermost instruction made wrong gives one finding, next to it:
// the checks follow the nesting down to the bottom and back up.
TEST(DeepNesting, TheInnermostFaultIsFoundOnce) {
  for (Shape& shape : shapes()) {
    if (shape.broken.empty()) continue;
    SCOPED_TRACE(shape.name);
    const std::size_t at = shape.text.find(shape.innermost);
    ASSERT_NE(at, std::string::npos);
    shape.text.replace(at, shape.innermost.size(), shape.broken);
    Analysis analysis;
    run_on_small_stack(STACK_BYTES, [&] { analysis = analyse(shape.text, at); });
    ASSERT_TRUE(analysis.finished);
    std::vector<const DiagnosticRecord*> found = errors(analysis.semantic);
    ASSERT_EQ(found.size(), 1u);
    const std::size_t fault = shape.fault_at.empty() ? at : shape.text.rfind(shape.fault_at);
    // At the faulty instruction, or at the block or operator around it.
    EXPECT_NEAR(found[0]->range.start_line, position_of(shape.text, fault).line, 1.0) << found[0]->message;
  }
}

}  // namespace
}  // namespace quarnel
