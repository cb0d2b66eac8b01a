#pragma once

// The memory of a long message, kept after the message is written for the
// next long answer to be written into. Memory the process has not used yet
// costs a page fault per page when first written; for a text of megabytes
// that costs several times the writing itself, and a buffer freed and
// allocated again is fresh memory every time. One buffer is kept at most.

#include <cstddef>
#include <string>

namespace quarnel::lsp {

// Buffers from this capacity on are kept.
inline constexpr std::size_t KEPT_BUFFER_MIN = std::size_t{1} << 20;

// An empty string: the kept buffer when there is one.
std::string take_text_buffer();

// Keeps `buffer` (its capacity; the text is dropped) in place of the kept
// one when it is at least KEPT_BUFFER_MIN; otherwise frees it.
void keep_text_buffer(std::string buffer);

}  // namespace quarnel::lsp
