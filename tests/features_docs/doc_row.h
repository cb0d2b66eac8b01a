#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace quarnel::test {

// The parts of a documentation text: prose, optional signature (the text
// after "Signature: "), and the contents of its wat block. Empty when the text
// does not have the fixed shape prose, [signature,] "Example:", one wat block.
struct DocRowParts {
  std::string_view prose;
  std::optional<std::string_view> signature;
  std::string_view example;
};

inline std::optional<DocRowParts> split_doc_row(std::string_view md) {
  constexpr std::string_view example_marker = "\n\nExample:\n\n```wat\n";
  constexpr std::string_view closing_fence = "\n```";
  constexpr std::string_view signature_marker = "\n\nSignature: ";
  if (md.size() < closing_fence.size() || !md.ends_with(closing_fence)) return std::nullopt;
  const auto at = md.find(example_marker);
  if (at == std::string_view::npos || md.rfind(example_marker) != at) return std::nullopt;
  const auto code_start = at + example_marker.size();
  if (code_start + closing_fence.size() > md.size()) return std::nullopt;
  DocRowParts parts;
  parts.example = md.substr(code_start, md.size() - closing_fence.size() - code_start);
  if (parts.example.empty() || parts.example.find("```") != std::string_view::npos) return std::nullopt;
  std::string_view head = md.substr(0, at);
  const auto sig = head.find(signature_marker);
  if (sig != std::string_view::npos) {
    parts.signature = head.substr(sig + signature_marker.size());
    head = head.substr(0, sig);
    if (parts.signature->empty() || parts.signature->find('\n') != std::string_view::npos) return std::nullopt;
  }
  parts.prose = head;
  if (parts.prose.empty()) return std::nullopt;
  return parts;
}

// The value types of a backquoted signature such as "`(param i32 (ref null $t))
// (result i32)`": the top-level items of its param and result groups. Empty
// when the text is not of that form.
struct SignatureTypes {
  std::vector<std::string> params;
  std::vector<std::string> results;
};

inline std::optional<SignatureTypes> parse_signature(std::string_view text) {
  if (text.size() < 2 || text.front() != '`' || text.back() != '`') return std::nullopt;
  text = text.substr(1, text.size() - 2);
  if (text == "()") return SignatureTypes{};
  SignatureTypes out;
  std::size_t i = 0;
  bool seen_result = false;
  bool first = true;
  while (i < text.size()) {
    if (!first) {
      if (text[i] != ' ') return std::nullopt;
      ++i;
    }
    first = false;
    std::vector<std::string>* into = nullptr;
    if (text.substr(i).starts_with("(param ") && !seen_result && out.params.empty()) {
      into = &out.params;
      i += 7;
    } else if (text.substr(i).starts_with("(result ") && !seen_result) {
      into = &out.results;
      seen_result = true;
      i += 8;
    } else {
      return std::nullopt;
    }
    // Items separated by single blanks until the group's closing parenthesis.
    while (true) {
      std::size_t start = i;
      int depth = 0;
      while (i < text.size()) {
        const char c = text[i];
        if (c == '(') ++depth;
        if (c == ')') {
          if (depth == 0) break;
          --depth;
        }
        if (c == ' ' && depth == 0) break;
        ++i;
      }
      if (i == text.size() || i == start) return std::nullopt;
      into->emplace_back(text.substr(start, i - start));
      if (text[i] == ')') {
        ++i;
        break;
      }
      ++i;  // the blank between two items
    }
  }
  if (out.params.empty() && out.results.empty()) return std::nullopt;
  return out;
}

}  // namespace quarnel::test
