/*
 * Collects the test suite's mergeable module fields through wabt's tools, then builds one merged
 * module that wat2wasm accepts. suite_module_fields converts each .wast script with wast2json,
 * reads its command list for module binaries, screens each binary with a cheap section scan,
 * prints the survivors with wasm2wat and keeps what mergeable_fields returns.
 * suite_functions_module merges and validates, maps each reported error line back to the module
 * whose bytes contain it, drops those modules and tries again. Both use `work` as scratch space,
 * and the suite subdirectory is removed and recreated for every script.
 */
#include "driver/suite_functions.h"

#include <algorithm>
#include <fstream>
#include <iterator>
#include <regex>
#include <set>
#include <sstream>
#include <stdexcept>

#include <boost/json/parse.hpp>
#include <boost/json/value.hpp>

#include "driver/peer.h"
#include "generator/merged_modules.h"

namespace quarnel::bench {
namespace fs = std::filesystem;
namespace json = boost::json;

namespace {

// Opened in binary mode so both .wasm bytes and printed text come back byte for byte.
std::string read_file(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Whether a module binary has code and no section that mergeable_fields
// would turn down anyway (imports, tables, memories, start, elements, data,
// data count, tags): saves printing it.
bool may_merge(std::string_view binary) {
  // A binary is an 8-byte header followed by sections, each an id byte and a LEB128 payload size;
  // a binary of 8 bytes or fewer has no code and gives false.
  std::size_t at = 8;  // magic and version
  bool code = false;
  while (at < binary.size()) {
    const auto id = static_cast<unsigned char>(binary[at++]);
    // Section ids 2, 4, 5, 8, 9, 11, 12 and 13 reject the module; 10 (code) is the one that is
    // required.
    if (id == 2 || id == 4 || id == 5 || (id >= 8 && id <= 13 && id != 10)) return false;
    code = code || id == 10;
    std::uint64_t size = 0;
    // Unsigned LEB128 read of at most five bytes (shift below 35): bytes 0x85 0x01 give 5 + (1 <<
    // 7) = 133.
    for (unsigned shift = 0; at < binary.size() && shift < 35; shift += 7) {
      const auto byte = static_cast<unsigned char>(binary[at++]);
      size |= static_cast<std::uint64_t>(byte & 0x7f) << shift;
      if (!(byte & 0x80)) break;
    }
    // Skipping the payload; a size that runs past the end ends the loop.
    at += size;
  }
  return code;
}

// The binaries of a script's top-level modules, as wast2json names them in
// its command list.
std::vector<fs::path> script_binaries(const fs::path& listing) {
  std::vector<fs::path> out;
  const json::value commands = json::parse(read_file(listing)).at("commands");
  for (const json::value& command : commands.as_array()) {
    const json::object& c = command.as_object();
    const json::value* type = c.if_contains("type");
    const json::value* file = c.if_contains("filename");
    // Entries without a type or filename, and those whose type is not "module" (assertions and
    // actions), are skipped.
    if (!type || !file || type->as_string() != "module") continue;
    const std::string name(file->as_string());
    // Filenames are relative to the listing's directory, and only .wasm outputs are kept.
    if (name.ends_with(".wasm")) out.push_back(listing.parent_path() / name);
  }
  return out;
}

}  // namespace

std::vector<std::string> suite_module_fields(const fs::path& suite, const fs::path& work, std::size_t enough) {
  // Both tools are probed up front, because a missing tool would otherwise look like every script
  // failing and being skipped one by one.
  if (run_program({"wasm2wat", "--version"}) != 0 || run_program({"wast2json", "--version"}) != 0)
    throw std::runtime_error("wabt's wast2json and wasm2wat are needed for the test-suite shape");
  std::vector<fs::path> scripts;
  for (const fs::directory_entry& entry : fs::directory_iterator(suite)) {
    if (entry.path().extension() == ".wast") scripts.push_back(entry.path());
  }
  // directory_iterator's order is unspecified; sorting fixes which scripts come first when
  // `enough` cuts the list short.
  std::sort(scripts.begin(), scripts.end());
  const fs::path dir = work / "suite";
  std::vector<std::string> modules;
  std::size_t bytes = 0;
  for (const fs::path& script : scripts) {
    // `enough` is checked before each script, so the total can pass it by up to one script's
    // fields; 0 means no limit.
    if (enough && bytes >= enough) break;
    // Clearing the directory keeps a previous script's binaries from being read as this one's.
    fs::remove_all(dir);
    fs::create_directories(dir);
    const fs::path listing = dir / "script.json";
    // Scripts of proposals this wabt does not know fail here and are left out.
    if (run_program({"wast2json", "--enable-all", "--debug-names", script.string(), "-o", listing.string()}) != 0)
      continue;
    for (const fs::path& binary : script_binaries(listing)) {
      if (!may_merge(read_file(binary))) continue;
      const fs::path printed = dir / "printed.wat";
      if (run_program({"wasm2wat", "--enable-all", "--generate-names", "--fold-exprs", "--inline-exports",
                       binary.string(), "-o", printed.string()}) != 0)
        continue;
      if (std::optional<std::string> fields = mergeable_fields(read_file(printed))) {
        bytes += fields->size();
        modules.push_back(std::move(*fields));
      }
    }
  }
  fs::remove_all(dir);
  // Every script failed, or no binary passed both filters.
  if (modules.empty()) throw std::runtime_error("no module of the test suite in " + suite.string() + " can be merged");
  return modules;
}

std::string suite_functions_module(std::vector<std::string>& modules, std::size_t target_bytes, const fs::path& work) {
  const fs::path file = work / "merged.wat";
  const fs::path errors = work / "merged.errors";
  // Captures the line number of wat2wat-style "file:LINE:COL: error" lines in wat2wasm's report.
  static const std::regex ERROR_LINE(R"(:(\d+):\d+: error)");
  for (unsigned attempt = 0; attempt < 50; ++attempt) {
    std::vector<PlacedModule> placed;
    std::string text = merge_modules(modules, target_bytes, &placed);
    std::ofstream(file, std::ios::binary) << text;
    if (run_program({"wat2wasm", "--enable-all", file.string(), "-o", "/dev/null"}, "/dev/null", errors.string()) == 0)
      return text;
    // Leave out every module an error lies in.
    std::vector<std::size_t> line_starts = {0};
    // line_starts[k] is the offset where line k + 1 begins: for "a\nb" it is {0, 2}.
    for (std::size_t i = 0; i < text.size(); ++i) {
      if (text[i] == '\n') line_starts.push_back(i + 1);
    }
    std::set<std::size_t> rejected;
    std::istringstream report(read_file(errors));
    for (std::string line; std::getline(report, line);) {
      std::smatch match;
      if (!std::regex_search(line, match, ERROR_LINE)) continue;
      const std::size_t number = std::stoull(match[1]);
      // Numbers outside the text are ignored rather than indexed.
      if (number == 0 || number > line_starts.size()) continue;
      const std::size_t offset = line_starts[number - 1];
      // An error on a line of the header or of beside_fields falls inside no placed range and
      // rejects nothing.
      for (const PlacedModule& p : placed) {
        if (offset >= p.begin && offset < p.end) rejected.insert(p.index);
      }
    }
    // When no error can be traced to a module, merging again would give the same text, so this
    // stops at once.
    if (rejected.empty()) throw std::runtime_error("wat2wasm rejects the merged test-suite module:\n" + read_file(errors));
    // Erasing from the highest index down keeps the lower indices valid; the caller's `modules`
    // shrinks for good.
    for (auto it = rejected.rbegin(); it != rejected.rend(); ++it) modules.erase(modules.begin() + static_cast<long>(*it));
  }
  throw std::runtime_error("wat2wasm keeps rejecting the merged test-suite module");
}

}  // namespace quarnel::bench
