// Reading the official test suite's .wast files for the corpus tests, with a
// small S-expression reader of its own (independent of the parser under
// test).
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace quarnel::wast::testing {

// A token (an atom or string) or a parenthesised list, by byte range.
struct Sexpr {
  std::size_t begin = 0;
  std::size_t end = 0;
  bool list = false;
  std::vector<Sexpr> items;
};

struct WastFile {
  std::string path;  // relative to the test-suite directory
  std::string text;
  std::vector<Sexpr> commands;

  std::string_view slice(const Sexpr& e) const { return std::string_view(text).substr(e.begin, e.end - e.begin); }
  std::size_t line_of(const Sexpr& e) const;
};

// The directory given at build time; empty when the test suite is absent.
std::string testsuite_dir();

// Every .wast file below the directory, sorted by path.
std::vector<WastFile> read_testsuite(const std::string& dir);

// The bytes of a string literal, escapes decoded.
std::string decode_literal(std::string_view literal);

enum class ModuleKind { Text, Quote, Binary, Instance };

// A "(module ...)" form of a script: its kind and, for Text and Quote, the
// module text ("definition" dropped; quoted strings decoded and joined).
struct ModuleForm {
  ModuleKind kind = ModuleKind::Text;
  std::string text;
};

ModuleForm module_form(const WastFile& file, const Sexpr& module);

// The head keyword of a list, or "".
std::string_view head(const WastFile& file, const Sexpr& e);

}  // namespace quarnel::wast::testing
