/*
 * Turns integer literals and identifiers of the text format into numbers and comparable keys, and
 * finds the doc comment written above a function field. Integer text is stripped of blanks and
 * "_", given a radix, and read by parse_radix with an overflow check against a caller's limit.
 * Quoted identifiers are unescaped into bytes that utf8_lossy then turns into the key. For doc
 * comments, container_comments lists a container's comments once, each tagged with the start of
 * the next module field. function_doc_comment then walks back from a field's module field over
 * adjacent comments and joins what extract_doc_comment reads from them.
 */
#include "parser/literals.h"

#include <algorithm>
#include <iterator>
#include <vector>

#include "utils/node.h"
#include "utils/position.h"
#include "utils/text.h"
#include "utils/utf8.h"

namespace quarnel {

namespace {

// Accepts either letter case and returns -1 for anything else; parse_radix rejects values at or
// above its radix, so the same table also serves decimal.
int hex_digit_value(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// Digits of the given radix with one optional leading "+", into an unsigned
// number of at most `max`; none on any other character, no digit or overflow.
std::optional<std::uint64_t> parse_radix(std::string_view s, unsigned radix, std::uint64_t max) {
  if (!s.empty() && s.front() == '+') s.remove_prefix(1);
  if (s.empty()) return std::nullopt;
  std::uint64_t value = 0;
  for (char c : s) {
    int d = hex_digit_value(c);
    if (d < 0 || static_cast<unsigned>(d) >= radix) return std::nullopt;
    // The test value * radix + d <= max, rearranged so that nothing can overflow. With max 0xFF
    // and radix 16, the value 15 and digit 15 give (255 - 15) / 16 = 15, which is not above 15, so
    // 255 is accepted. The value 16 and digit 0 give 255 / 16 = 15, so the number is rejected.
    if (value > (max - static_cast<unsigned>(d)) / radix) return std::nullopt;
    value = value * radix + static_cast<unsigned>(d);
  }
  return value;
}

bool is_quoted_identifier(std::string_view text) {
  // The size bound keeps the opening quote and the closing quote from being the same character, so
  // "$\"" alone is not quoted.
  return text.size() > 2 && text.starts_with("$\"") && text.ends_with("\"");
}

}  // namespace

std::optional<std::uint64_t> parse_int_literal(std::string_view text) {
  std::string digits;
  // Underscores may stand anywhere, so "1_000" reads as 1000, and so does "_1000_".
  for (char c : trim(text))
    if (c != '_') digits.push_back(c);
  std::string_view s = digits;
  // A bare "0x" leaves an empty digit string, which parse_radix rejects.
  if (s.starts_with("0x") || s.starts_with("0X")) return parse_radix(s.substr(2), 16, UINT64_MAX);
  return parse_radix(s, 10, UINT64_MAX);
}

std::optional<std::uint64_t> parse_decimal_u64(std::string_view text) {
  return parse_radix(text, 10, UINT64_MAX);
}

std::string normalize_identifier(std::string_view text) {
  if (!is_quoted_identifier(text)) return std::string(text);
  // The text between "$\"" and the final quote.
  std::string_view inner = text.substr(2, text.size() - 3);
  std::string bytes = "$";
  std::size_t i = 0;
  while (i < inner.size()) {
    char c = inner[i];
    // A backslash that ends the string has nothing to escape and is kept as it is.
    if (c != '\\' || i + 1 == inner.size()) {
      bytes.push_back(c);
      ++i;
      continue;
    }
    char e = inner[i + 1];
    switch (e) {
      case '"': bytes.push_back('"'); i += 2; continue;
      case '\'': bytes.push_back('\''); i += 2; continue;
      case '\\': bytes.push_back('\\'); i += 2; continue;
      case 'n': bytes.push_back('\n'); i += 2; continue;
      case 'r': bytes.push_back('\r'); i += 2; continue;
      case 't': bytes.push_back('\t'); i += 2; continue;
      default: break;
    }
    if (e == 'u' && i + 2 < inner.size() && inner[i + 2] == '{') {
      std::size_t close = inner.find('}', i + 3);
      std::string_view digits =
          inner.substr(i + 3, (close == std::string_view::npos ? inner.size() : close) - (i + 3));
      if (auto cp = parse_radix(digits, 16, UINT32_MAX); cp && *cp <= 0x10FFFF && !(*cp >= 0xD800 && *cp <= 0xDFFF))
        append_utf8(bytes, static_cast<char32_t>(*cp));
      i = close == std::string_view::npos ? inner.size() : close + 1;
      continue;
    }
    // Two hex digits after the backslash form one raw byte, so "\41" appends 0x41. If there are
    // not two valid hex digits, the backslash is dropped and the next character is kept: "\q"
    // gives "q".
    if (i + 2 < inner.size()) {
      if (auto byte = parse_radix(inner.substr(i + 1, 2), 16, 0xFF)) {
        bytes.push_back(static_cast<char>(*byte));
        i += 3;
        continue;
      }
    }
    bytes.push_back(e);
    i += 2;
  }
  return utf8_lossy(bytes);
}

std::string_view identifier_key(std::string_view text, std::string& storage) {
  // A plain identifier comes back as a view of `text`, and `storage` is left as it was. A quoted
  // one is a view of `storage`, so it is valid only while `storage` lives unchanged.
  if (!is_quoted_identifier(text)) return text;
  storage = normalize_identifier(text);
  return storage;
}

std::string_view clean_comment_line(std::string_view line) {
  std::string_view s = trim(line);
  // Only one leading "*" is removed, so " * text" becomes "text".
  if (s.starts_with("*")) s = trim(s.substr(1));
  return s;
}

std::optional<std::string> extract_doc_comment(std::span<const std::string_view>& texts) {
  while (!texts.empty()) {
    std::string_view t = trim(texts.front());
    texts = texts.subspan(1);
    std::string result;
    // ";;;" must be tested before ";;", which also prefixes it, or the third ";" would stay in the
    // text.
    if (t.starts_with(";;;")) {
      result = trim(t.substr(3));  // the doc marker
    } else if (t.starts_with(";;")) {
      result = trim(t.substr(2));
    } else if (t.size() >= 4 && t.starts_with("(;") && t.ends_with(";)")) {
      std::string_view body = t.substr(2, t.size() - 4);
      std::string joined;
      std::size_t pos = 0;
      while (true) {
        // Each line runs from `pos` to the next break; the loop ends once the break position
        // reaches the end of the body.
        std::size_t end = line_break_from(body, pos);
        std::string_view line = body.substr(pos, end - pos);
        if (line.ends_with("\r")) line.remove_suffix(1);
        if (pos > 0) joined.push_back('\n');
        joined += clean_comment_line(line);
        if (end >= body.size()) break;
        pos = end + 1;
      }
      result = trim(joined);
    } else {
      result = t;
    }
    // A comment whose text is empty, such as a bare ";;", is consumed and skipped.
    if (!result.empty()) return result;
  }
  return std::nullopt;
}

std::vector<ContainerComment> container_comments(TSNode container, std::string_view text) {
  std::vector<ContainerComment> comments;
  std::size_t waiting = 0;  // the comments not yet followed by a module field
  for_each_child(container, [&](TSNode child) {
    std::string_view kind = node_kind(child);
    // A line comment ends on its own row, a block comment on the row of ";)".
    if (kind == "comment_line") {
      comments.push_back({ts_node_start_byte(child), ts_node_start_point(child).row, node_text(child, text)});
    } else if (kind == "comment_block") {
      comments.push_back({ts_node_start_byte(child), ts_node_end_point(child).row, node_text(child, text)});
    } else if (kind == "module_field") {
      // Every comment gathered since the previous module field gets this field's start, so
      // comments after the last field keep UINT32_MAX.
      for (; waiting < comments.size(); ++waiting) comments[waiting].next_field_start = ts_node_start_byte(child);
    }
  });
  return comments;
}

namespace {

// The "module_field" node around a function field and the node that holds
// it, when both exist.
std::optional<std::pair<TSNode, TSNode>> field_and_container(TSNode field) {
  TSNode module_field = ts_node_parent(field);
  if (ts_node_is_null(module_field)) return std::nullopt;
  TSNode container = ts_node_parent(module_field);
  if (ts_node_is_null(container)) return std::nullopt;
  return std::pair{module_field, container};
}

}  // namespace

std::optional<std::string> function_doc_comment(TSNode field, const std::vector<ContainerComment>& comments) {
  auto around = field_and_container(field);
  if (!around) return std::nullopt;
  return function_doc_comment(field, ts_node_start_byte(around->first), comments);
}

std::optional<std::string> function_doc_comment(TSNode field, std::uint32_t module_field_start,
                                                const std::vector<ContainerComment>& comments) {
  std::uint32_t field_row = ts_node_start_point(field).row;
  // A field on the first row has no row above it that could hold a comment.
  if (field_row == 0) return std::nullopt;
  // The comments are in start-byte order, as container_comments pushed them. before_end is
  // therefore the first comment at or after the module field, and the reverse walk begins at the
  // last comment before it.
  auto before_end = std::lower_bound(comments.begin(), comments.end(), module_field_start,
                                     [](const ContainerComment& c, std::uint32_t start) { return c.start_byte < start; });

  // From the nearest comment upwards, among those after the previous module
  // field: each taken comment ends on the row just above (or one blank row
  // above) the previous one.
  std::vector<std::string_view> taken;
  std::int64_t r = static_cast<std::int64_t>(field_row) - 1;
  for (auto it = std::make_reverse_iterator(before_end);
       it != comments.rend() && it->next_field_start == module_field_start; ++it) {
    std::int64_t e = it->end_row;
    // A comment is taken when it ends on row r or on r - 1. For a field on row 10, r is 9, so a
    // comment ending on row 8 is taken and r becomes 7. A next comment ending on row 5 then stops
    // the walk. Until one comment is taken, comments that do not fit, such as a block comment that
    // ends on the field's own row, are passed over.
    if (e <= r && r - e <= 1) {
      taken.push_back(it->text);
      // Clamped at 0 so that r never goes negative.
      r = e == 0 ? 0 : e - 1;
    } else if (!taken.empty()) {
      break;
    }
  }
  if (taken.empty()) return std::nullopt;
  // Back into document order, the order in which the doc lines are joined.
  std::reverse(taken.begin(), taken.end());

  std::span<const std::string_view> remaining(taken);
  std::string doc;
  bool any = false;
  while (auto part = extract_doc_comment(remaining)) {
    if (any) doc.push_back('\n');
    doc += *part;
    any = true;
  }
  if (!any) return std::nullopt;
  return doc;
}

std::optional<std::string> function_doc_comment(TSNode field, std::string_view text) {
  auto around = field_and_container(field);
  if (!around) return std::nullopt;
  // Scans the container's comments again on each call; callers that need the doc comments of many
  // functions use the list overload.
  return function_doc_comment(field, container_comments(around->second, text));
}

}  // namespace quarnel
