#pragma once

// The input of the edits fuzz target: a first text and the edits made to it.
//
//   u16 length, that many bytes of text,
//   then edits until the input ends, each:
//     u8 flags   bit 0: the four numbers are raw positions (start line,
//                       start character, end line, end character; 0xFFFF
//                       stands for the largest value);
//                       otherwise the first two are byte offsets of the
//                       current text (modulo its length + 1), start and end,
//                       possibly reversed;
//                bit 1: no range, the new text replaces the whole text;
//                bit 2: the next edit belongs to the same notification;
//     u16 x 4    the numbers;
//     u8 length, that many bytes of new text.
//
// Numbers are little-endian; a record cut short by the end of the input is
// completed with zeros.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace quarnel::fuzz {

struct ScriptEdit {
  bool raw = false;
  bool whole = false;
  bool joined = false;
  std::uint16_t numbers[4] = {0, 0, 0, 0};
  std::string text;
};

struct EditScript {
  std::string text;
  std::vector<ScriptEdit> edits;
};

EditScript read_edit_script(std::string_view bytes);
std::string write_edit_script(const EditScript& script);

// A seed: `text` and a few edits of it, chosen by `variant`.
std::string seed_edit_script(std::string_view text, unsigned variant);

}  // namespace quarnel::fuzz
