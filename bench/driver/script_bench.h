#pragma once

// The script benchmark: test scripts as their authors write them, opened and
// edited through the protocol beside wast2json --enable-all on the same file
// in the same run. The script is the test suite's scripts that wast2json
// reads, one after another, up to a size. Each edit is timed from its
// didChange to the immediate publication, which must hold no Error where
// the script stays valid.

#include <cstddef>
#include <filesystem>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace quarnel::bench {

enum class ScriptEdit {
  ModuleKeystroke,     // a digit of an i32.const in a function of a module changed
  AssertionKeystroke,  // a digit of an i32.const in an assertion changed
  ModulePasted,        // a module and an assertion about it pasted between two commands (then deleted, unmeasured)
  UnclosedParen,       // "(" typed in a function of an early module (then deleted, unmeasured)
};

struct ScriptBenchOptions {
  std::vector<std::size_t> sizes = {1024 * 1024};
  std::size_t samples = 15;    // of each kind
  std::size_t opens = 3;       // didOpen samples
  std::size_t peer_runs = 5;   // wast2json runs
  bool peer = true;
  std::filesystem::path suite;  // the test suite's directory
};

struct ScriptResults {
  std::size_t size = 0;   // asked for
  std::size_t bytes = 0;  // of the script
  std::size_t scripts = 0;  // of the suite in it
  std::vector<double> open;
  std::map<ScriptEdit, std::vector<double>> samples;
  std::optional<double> wast2json;
  std::string load;
  std::string note;  // why it was not measured, when it was not
};

// A script of at least `size` bytes: the scripts at the top of the suite's
// directory that `accept` takes, in order, each whole; the number of
// scripts in `count`. Empty when they make less.
std::string suite_script(const std::filesystem::path& suite, std::size_t size,
                         const std::function<bool(const std::filesystem::path&)>& accept, std::size_t& count);

std::vector<ScriptResults> measure_scripts(const ScriptBenchOptions& o, const std::string& server,
                                           const std::filesystem::path& work);

std::string scripts_report(const std::vector<ScriptResults>& results);

// The lines around the script benchmark's tables in bench/results.md.
inline constexpr std::string_view SCRIPTS_BEGIN = "<!-- scripts -->";
inline constexpr std::string_view SCRIPTS_END = "<!-- /scripts -->";

}  // namespace quarnel::bench
