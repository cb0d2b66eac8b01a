#pragma once

#include <tree_sitter/api.h>

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace quarnel {

// An unsigned 64-bit integer from literal text: trimmed, every "_" removed,
// "0x"/"0X" for hexadecimal, else decimal, one leading "+" accepted; none when
// it does not parse or exceeds 64 bits.
std::optional<std::uint64_t> parse_int_literal(std::string_view text);

// A decimal unsigned 64-bit number: digits with an optional leading "+" and
// nothing else (no "_", no blanks, no hexadecimal).
std::optional<std::uint64_t> parse_decimal_u64(std::string_view text);

// The key text of an identifier: "$" followed by a quoted string becomes "$"
// followed by its unescaped characters; any other text is returned unchanged.
std::string normalize_identifier(std::string_view text);

// The key an identifier is compared by: a plain text is its own key, a
// quoted one ("$" and a quoted string) is normalised into `storage`, so that
// the quoted and the plain spelling of a name meet.
std::string_view identifier_key(std::string_view text, std::string& storage);

// One line of a block comment with its decoration ("*" margin) removed.
std::string_view clean_comment_line(std::string_view line);

// The next non-empty documentation text of a sequence of comment texts,
// consuming the texts it looks at; none when they are exhausted.
std::optional<std::string> extract_doc_comment(std::span<const std::string_view>& texts);

// The doc comment of a "module_field_func" node: the comments written
// directly above it (one blank line allowed between them) and after the
// module field before it, in order.
std::optional<std::string> function_doc_comment(TSNode field, std::string_view text);

// The line and block comments among the children of a "module" node or the
// root, in order, so that the doc comments of many functions of one
// container are found without walking its children again for each.
struct ContainerComment {
  std::uint32_t start_byte = 0;
  std::uint32_t end_row = 0;  // a line comment ends on its own row
  std::string_view text;
  // Where the first "module_field" child after the comment starts (none:
  // UINT32_MAX); a doc comment block ends at any module field.
  std::uint32_t next_field_start = UINT32_MAX;
};
std::vector<ContainerComment> container_comments(TSNode container, std::string_view text);

// The doc comment of a function field given the comments of its container.
std::optional<std::string> function_doc_comment(TSNode field, const std::vector<ContainerComment>& comments);
// The same for a field whose "module_field" node starts at `module_field_start`.
std::optional<std::string> function_doc_comment(TSNode field, std::uint32_t module_field_start,
                                                const std::vector<ContainerComment>& comments);

}  // namespace quarnel
