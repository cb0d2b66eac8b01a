#include "native/lsp/json_text.h"

#include <charconv>

namespace quarnel::lsp {

void append_json_string(std::string& out, std::string_view s) {
  static constexpr char HEX[] = "0123456789abcdef";
  out.push_back('"');
  std::size_t plain = 0;  // start of the bytes not yet copied
  for (std::size_t i = 0; i < s.size(); ++i) {
    const auto c = static_cast<unsigned char>(s[i]);
    if (c >= 0x20 && c != '"' && c != '\\') continue;
    out.append(s.data() + plain, i - plain);
    plain = i + 1;
    out.push_back('\\');
    switch (c) {
      case '"': out.push_back('"'); break;
      case '\\': out.push_back('\\'); break;
      case '\b': out.push_back('b'); break;
      case '\t': out.push_back('t'); break;
      case '\n': out.push_back('n'); break;
      case '\f': out.push_back('f'); break;
      case '\r': out.push_back('r'); break;
      default:
        out.append("u00");
        out.push_back(HEX[c >> 4]);
        out.push_back(HEX[c & 0xF]);
    }
  }
  out.append(s.data() + plain, s.size() - plain);
  out.push_back('"');
}

void append_json_number(std::string& out, std::uint64_t n) {
  char digits[20];
  out.append(digits, std::to_chars(digits, digits + sizeof digits, n).ptr);
}

void append_json(std::string& out, const Position& position) {
  out.append(R"({"line":)");
  append_json_number(out, position.line);
  out.append(R"(,"character":)");
  append_json_number(out, position.character);
  out.push_back('}');
}

void append_json(std::string& out, const Range& range) {
  out.append(R"({"start":)");
  append_json(out, range.start);
  out.append(R"(,"end":)");
  append_json(out, range.end);
  out.push_back('}');
}

}  // namespace quarnel::lsp
