// Writes the seed corpora of the fuzz targets, one directory per target, from
// the WebAssembly test suite and the grammar's fixtures:
//
//   fuzz_seeds <test-suite dir> <grammar fixtures dir> <output dir>
//
// reference_parser: every text module of the suite and every script small
// enough; document: every module and fixture, each followed by four choice
// bytes; message_reader: a short editor session around each module; edits: a
// module followed by a few edits of it, for every fixture and a few modules
// of each script (an input of that target runs several analyses, so that a
// seed for each of the suite's four thousand modules kept the fuzzer loading
// them for many minutes).

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <string_view>
#include <vector>

#include <boost/json/object.hpp>
#include <boost/json/serialize.hpp>

#include "support/script_modules.h"
#include "fuzz/edit_script.h"
#include "native/lsp/framing.h"

namespace {

namespace fs = std::filesystem;
namespace json = boost::json;

constexpr std::size_t MAX_SEED = 16 * 1024;
constexpr std::size_t MAX_SESSION_TEXT = 4 * 1024;
// Modules of one script that get an edits seed, spread over the script.
constexpr std::size_t EDITS_SEEDS_PER_SCRIPT = 3;

std::string read_file(const fs::path& path) {
  std::ifstream file(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
}

class SeedWriter {
 public:
  SeedWriter(fs::path out, std::string target) : dir_(std::move(out) / std::move(target)) {
    fs::create_directories(dir_);
  }
  void write(std::string_view bytes) {
    std::ofstream file(dir_ / std::to_string(count_++), std::ios::binary);
    file.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  }
  std::size_t count() const { return count_; }

 private:
  fs::path dir_;
  std::size_t count_ = 0;
};

// The code sections of the grammar's fixture files: the lines between a
// test's name block ("===", name, "===") and its "---" separator.
std::vector<std::string> fixture_texts(const fs::path& dir) {
  std::vector<std::string> texts;
  if (!fs::is_directory(dir)) return texts;
  for (const auto& entry : fs::directory_iterator(dir)) {
    std::string content = read_file(entry.path());
    enum class State { Outside, Name, Code } state = State::Outside;
    std::string code;
    std::size_t at = 0;
    while (at < content.size()) {
      std::size_t end = content.find('\n', at);
      if (end == std::string::npos) end = content.size();
      std::string_view line(content.data() + at, end - at);
      at = end + 1;
      bool rule = line.starts_with("===");
      if (state == State::Outside && rule) {
        state = State::Name;
      } else if (state == State::Name && rule) {
        state = State::Code;
        code.clear();
      } else if (state == State::Code && line.starts_with("---")) {
        texts.push_back(code);
        state = State::Outside;
      } else if (state == State::Code) {
        code.append(line);
        code.push_back('\n');
      }
    }
  }
  return texts;
}

std::string frame(const json::value& message) { return quarnel::lsp::encode_frame(json::serialize(message)); }

json::object request(int id, std::string_view method, json::value params) {
  return {{"jsonrpc", "2.0"}, {"id", id}, {"method", method}, {"params", std::move(params)}};
}

json::object notification(std::string_view method, json::value params) {
  return {{"jsonrpc", "2.0"}, {"method", method}, {"params", std::move(params)}};
}

json::object at_position(std::string_view uri, int line, int character) {
  return {{"textDocument", {{"uri", uri}}}, {"position", {{"line", line}, {"character", character}}}};
}

// An editor session around one text: open, the requests, an edit, close.
std::string session(std::string_view text, unsigned variant) {
  constexpr std::string_view uri = "file:///seed.wat";
  int line = static_cast<int>(variant % 7);
  int character = static_cast<int>(variant % 13);
  std::string out;
  out += frame(request(1, "initialize", json::object{{"capabilities", json::object{}}}));
  out += frame(notification("initialized", json::object{}));
  out += frame(notification("textDocument/didOpen",
                            {{"textDocument", {{"uri", uri}, {"languageId", "wat"}, {"version", 1}, {"text", text}}}}));
  const char* methods[] = {"textDocument/hover", "textDocument/completion", "textDocument/signatureHelp",
                           "textDocument/definition", "textDocument/prepareRename"};
  int id = 2;
  for (const char* method : methods) out += frame(request(id++, method, at_position(uri, line, character)));
  json::object references = at_position(uri, line, character);
  references["context"] = {{"includeDeclaration", true}};
  out += frame(request(id++, "textDocument/references", references));
  json::object rename = at_position(uri, line, character);
  rename["newName"] = "$renamed";
  out += frame(request(id++, "textDocument/rename", rename));
  out += frame(request(id++, "textDocument/documentSymbol", {{"textDocument", {{"uri", uri}}}}));
  out += frame(request(id++, "textDocument/foldingRange", {{"textDocument", {{"uri", uri}}}}));
  json::object change{{"range", {{"start", {{"line", line}, {"character", character}}},
                                 {"end", {{"line", line}, {"character", character + 2}}}}},
                      {"text", "(nop)"}};
  out += frame(notification("textDocument/didChange",
                            {{"textDocument", {{"uri", uri}, {"version", 2}}}, {"contentChanges", json::array{change}}}));
  out += frame(notification("$/cancelRequest", {{"id", id - 1}}));
  out += frame(notification("textDocument/didClose", {{"textDocument", {{"uri", uri}}}}));
  out += frame(request(id++, "shutdown", nullptr));
  out += frame(notification("exit", nullptr));
  return out;
}

std::string with_choices(std::string text, unsigned variant) {
  for (int i = 0; i < 4; ++i) text.push_back(static_cast<char>((variant * 2654435761u) >> (8 * i)));
  return text;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 4) {
    std::fprintf(stderr, "usage: %s <test-suite dir> <grammar fixtures dir> <output dir>\n", argv[0]);
    return 2;
  }
  const fs::path suite = argv[1];
  const fs::path out = argv[3];
  struct Text {
    std::string text;
    bool edited = true;  // whether it gets an edits seed too
  };
  std::vector<Text> texts;
  const std::vector<quarnel::test_support::ScriptModule> modules =
      quarnel::test_support::suite_modules(suite.string());
  for (std::size_t first = 0, end = 0; first < modules.size(); first = end) {
    // The modules of one script; of those an edits seed may start from, the
    // index in `texts`.
    std::vector<std::size_t> editable;
    for (end = first; end < modules.size() && modules[end].file == modules[first].file; ++end) {
      const std::string& text = modules[end].text;
      if (text.size() > MAX_SEED) continue;
      if (text.size() <= MAX_SESSION_TEXT) editable.push_back(texts.size());
      texts.push_back({text, false});
    }
    const std::size_t picks = std::min(editable.size(), EDITS_SEEDS_PER_SCRIPT);
    for (std::size_t k = 0; k < picks; ++k) texts[editable[k * editable.size() / picks]].edited = true;
  }
  for (std::string& text : fixture_texts(argv[2])) texts.push_back({std::move(text)});

  SeedWriter reference_parser(out, "reference_parser");
  SeedWriter document(out, "document");
  SeedWriter message_reader(out, "message_reader");
  SeedWriter edits(out, "edits");
  unsigned variant = 0;
  for (const auto& [text, edited] : texts) {
    ++variant;
    reference_parser.write(text);
    document.write(with_choices(text, variant));
    if (text.size() <= MAX_SESSION_TEXT) {
      message_reader.write(session(text, variant));
      if (edited) edits.write(quarnel::fuzz::seed_edit_script(text, variant));
    }
  }
  for (const auto& entry : fs::directory_iterator(suite)) {
    if (entry.path().extension() == ".wast" && entry.file_size() <= MAX_SEED) reference_parser.write(read_file(entry.path()));
  }
  std::printf("seeds: reference_parser %zu, document %zu, message_reader %zu, edits %zu\n", reference_parser.count(),
              document.count(), message_reader.count(), edits.count());
  return 0;
}
