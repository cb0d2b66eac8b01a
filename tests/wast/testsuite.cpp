/*
 * Loads the test suite's .wast files and splits each into top-level S-expressions recorded as byte
 * ranges into the file text. The splitting uses a small reader that knows only parentheses,
 * whitespace, comments and quoted strings. read_testsuite walks the directory, reads each file
 * whole, runs Reader over it and sorts the results by relative path. module_form then looks at the
 * leading atoms of a "(module ...)" command to classify it and build the text handed to the
 * parser, using decode_literal for quoted modules.
 */
#include "testsuite.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>

namespace quarnel::wast::testing {

namespace {

// Digit value of one hex character; OR-ing 0x20 lowercases letters, so 'A' and 'a' both give 10.
// Input is not checked.
unsigned hex(char c) { return c <= '9' ? c - '0' : (c | 0x20) - 'a' + 10; }

// Encodes cp as UTF-8; for example 0xE9 becomes 0xC0|3 = 0xC3, then 0x80|0x29 = 0xA9.
void append_code_point(std::string& out, unsigned cp) {
  if (cp < 0x80) {
    out += static_cast<char>(cp);
  } else if (cp < 0x800) {
    out += static_cast<char>(0xC0 | (cp >> 6));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else if (cp < 0x10000) {
    out += static_cast<char>(0xE0 | (cp >> 12));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (cp >> 18));
    out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  }
}

// Reads the lists and atoms of a well-formed .wast text.
class Reader {
 public:
  explicit Reader(std::string_view text) : t_(text) {}

  // Skipping before each read keeps trailing whitespace or comments from producing an empty atom.
  std::vector<Sexpr> read_all() {
    std::vector<Sexpr> out;
    while (skip(), pos_ < t_.size()) out.push_back(read());
    return out;
  }

 private:
  void skip() {
    while (pos_ < t_.size()) {
      const char c = t_[pos_];
      if (c == ' ' || c == '\t' || c == '\n' || c == '\r') {
        ++pos_;
      } else if (t_.substr(pos_, 2) == ";;") {
        while (pos_ < t_.size() && t_[pos_] != '\n') ++pos_;
      } else if (t_.substr(pos_, 2) == "(;") {
        // Block comments nest: depth counts "(;" against ";)". An unclosed comment runs to the end
        // of the text.
        int depth = 0;
        do {
          if (t_.substr(pos_, 2) == "(;") {
            ++depth;
            pos_ += 2;
          } else if (t_.substr(pos_, 2) == ";)") {
            --depth;
            pos_ += 2;
          } else {
            ++pos_;
          }
        } while (depth > 0 && pos_ < t_.size());
      } else {
        return;
      }
    }
  }

  // Expects pos_ on a non-blank character. A list reads items until its ')' and then steps past
  // it. An atom runs to whitespace, a parenthesis or ";;", and may contain quoted strings.
  Sexpr read() {
    Sexpr e;
    e.begin = pos_;
    if (t_[pos_] == '(') {
      e.list = true;
      ++pos_;
      while (skip(), pos_ < t_.size() && t_[pos_] != ')') e.items.push_back(read());
      ++pos_;
    } else {
      while (pos_ < t_.size()) {
        const char c = t_[pos_];
        if (c == '"') {
          for (++pos_; pos_ < t_.size() && t_[pos_] != '"'; ++pos_) {
            // Steps over the escaped character so that \" does not end the string.
            if (t_[pos_] == '\\') ++pos_;
          }
          ++pos_;
        } else if (c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '(' || c == ')' ||
                   t_.substr(pos_, 2) == ";;") {
          break;
        } else {
          ++pos_;
        }
      }
    }
    e.end = pos_;
    return e;
  }

  std::string_view t_;
  std::size_t pos_ = 0;
};

}  // namespace

// One-based line number: one plus the count of newlines before the expression's first byte.
std::size_t WastFile::line_of(const Sexpr& e) const {
  return 1 + std::count(text.begin(), text.begin() + e.begin, '\n');
}

std::string testsuite_dir() { return QUARNEL_TESTSUITE_DIR; }

std::vector<WastFile> read_testsuite(const std::string& dir) {
  std::vector<WastFile> files;
  // With no test suite configured or present, the result is empty.
  if (dir.empty() || !std::filesystem::is_directory(dir)) return files;
  for (const auto& entry : std::filesystem::recursive_directory_iterator(dir)) {
    if (entry.path().extension() != ".wast") continue;
    WastFile file;
    file.path = std::filesystem::relative(entry.path(), dir).string();
    std::ifstream in(entry.path(), std::ios::binary);
    std::ostringstream content;
    content << in.rdbuf();
    file.text = content.str();
    file.commands = Reader(file.text).read_all();
    files.push_back(std::move(file));
  }
  // Directory iteration order is unspecified, so the files are sorted to give a stable order.
  std::sort(files.begin(), files.end(), [](const WastFile& a, const WastFile& b) { return a.path < b.path; });
  return files;
}

std::string decode_literal(std::string_view s) {
  std::string out;
  for (std::size_t i = 1; i + 1 < s.size(); ++i) {
    if (s[i] != '\\') {
      out += s[i];
      continue;
    }
    const char e = s[++i];
    switch (e) {
      case 'n': out += '\n'; break;
      case 't': out += '\t'; break;
      case 'r': out += '\r'; break;
      case '"': out += '"'; break;
      case '\'': out += '\''; break;
      case '\\': out += '\\'; break;
      case 'u': {
        unsigned cp = 0;
        // Adding 2 steps over the 'u' and the '{'.
        for (i += 2; s[i] != '}'; ++i) {
          if (s[i] != '_') cp = cp * 16 + hex(s[i]);
        }
        append_code_point(out, cp);
        break;
      }
      default:
        out += static_cast<char>(hex(e) * 16 + hex(s[i + 1]));
        ++i;
    }
  }
  return out;
}

std::string_view head(const WastFile& file, const Sexpr& e) {
  if (!e.list || e.items.empty() || e.items[0].list) return {};
  return file.slice(e.items[0]);
}

ModuleForm module_form(const WastFile& file, const Sexpr& module) {
  ModuleForm form;
  std::size_t i = 1;
  // An empty view for a nested list or an index past the end, so the keyword tests below simply
  // fail.
  const auto word = [&](std::size_t k) {
    return k < module.items.size() && !module.items[k].list ? file.slice(module.items[k]) : std::string_view();
  };
  if (word(i) == "instance") {
    form.kind = ModuleKind::Instance;
    return form;
  }
  std::size_t definition = 0;
  // Index 0 holds "module", so a nonzero definition means the keyword is present.
  if (word(i) == "definition") definition = i++;
  if (word(i).starts_with("$")) ++i;
  if (word(i) == "binary") {
    form.kind = ModuleKind::Binary;
    return form;
  }
  if (word(i) == "quote") {
    form.kind = ModuleKind::Quote;
    for (std::size_t k = i + 1; k < module.items.size(); ++k) form.text += decode_literal(file.slice(module.items[k]));
    return form;
  }
  const std::string_view all = file.slice(module);
  if (definition == 0) {
    form.text = all;
  } else {
    const Sexpr& d = module.items[definition];
    // Cuts out only the keyword, using offsets relative to module.begin, so "(module definition
    // $m)" becomes "(module  $m)".
    form.text = std::string(all.substr(0, d.begin - module.begin)) + std::string(all.substr(d.end - module.begin));
  }
  return form;
}

}  // namespace quarnel::wast::testing
