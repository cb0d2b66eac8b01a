#pragma once

#include <array>
#include <cstddef>
#include <optional>
#include <span>
#include <string_view>

namespace quarnel {

// One row of a documentation table: the exact word it documents and the
// markdown that hover shows for it.
struct DocEntry {
  std::string_view key;
  std::string_view markdown;
};

// Keywords, value and reference types, heap types, lane shapes and
// instruction mnemonics, sorted by key bytes.
extern const std::array<DocEntry, 640> KEYWORD_DOCS;

// Annotation names without "(@", sorted by key bytes.
extern const std::array<DocEntry, 7> ANNOTATION_DOCS;

// The markdown of the row whose key equals `key` byte for byte, or none. The
// table must be sorted by key bytes; the returned view points into it.
std::optional<std::string_view> lookup_doc(std::span<const DocEntry> table, std::string_view key);

}  // namespace quarnel
