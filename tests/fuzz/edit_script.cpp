/*
 * Reads and writes the byte format of an edit script: a u16-prefixed first text, then records of a
 * flag byte, four little-endian u16 numbers and a u8-prefixed new text, until the input ends.
 * Reader never fails: past the end it yields zeros and empty strings, so any byte string decodes
 * to some script. write_edit_script cuts each text to what its length prefix can hold, so reading
 * its output gives the script back unless a text was cut. seed_edit_script builds a script for a
 * text and returns it already written.
 */
#include "fuzz/edit_script.h"

#include <algorithm>

namespace quarnel::fuzz {
namespace {

class Reader {
 public:
  explicit Reader(std::string_view bytes) : bytes_(bytes) {}
  bool done() const { return at_ >= bytes_.size(); }
  std::uint8_t u8() { return at_ < bytes_.size() ? static_cast<std::uint8_t>(bytes_[at_++]) : 0; }
  std::uint16_t u16() {
    std::uint16_t low = u8();
    // The low byte is read in its own statement so that it is read first: bytes 0x34 0x12 give
    // 0x1234.
    return static_cast<std::uint16_t>(low | u8() << 8);
  }
  std::string bytes(std::size_t n) {
    // A length larger than the bytes left takes only the rest: with 3 left and n 10, 3 bytes are
    // taken.
    n = std::min(n, bytes_.size() - std::min(at_, bytes_.size()));
    std::string out(bytes_.substr(at_, n));
    at_ += n;
    return out;
  }

 private:
  std::string_view bytes_;
  std::size_t at_ = 0;
};

void put_u16(std::string& out, std::uint16_t value) {
  out.push_back(static_cast<char>(value & 0xFF));
  out.push_back(static_cast<char>(value >> 8));
}

}  // namespace

EditScript read_edit_script(std::string_view bytes) {
  Reader in(bytes);
  EditScript script;
  script.text = in.bytes(in.u16());
  while (!in.done()) {
    ScriptEdit edit;
    std::uint8_t flags = in.u8();
    // Only the low three bits are read; the other five are ignored.
    edit.raw = flags & 1;
    edit.whole = flags & 2;
    edit.joined = flags & 4;
    for (std::uint16_t& number : edit.numbers) number = in.u16();
    edit.text = in.bytes(in.u8());
    script.edits.push_back(std::move(edit));
  }
  return script;
}

std::string write_edit_script(const EditScript& script) {
  std::string out;
  // Cut to 0xFFFF bytes so the u16 prefix matches the bytes that follow it.
  std::string_view text = std::string_view(script.text).substr(0, 0xFFFF);
  put_u16(out, static_cast<std::uint16_t>(text.size()));
  out.append(text);
  for (const ScriptEdit& edit : script.edits) {
    out.push_back(static_cast<char>((edit.raw ? 1 : 0) | (edit.whole ? 2 : 0) | (edit.joined ? 4 : 0)));
    for (std::uint16_t number : edit.numbers) put_u16(out, number);
    std::string_view inserted = std::string_view(edit.text).substr(0, 0xFF);
    out.push_back(static_cast<char>(inserted.size()));
    out.append(inserted);
  }
  return out;
}

std::string seed_edit_script(std::string_view text, unsigned variant) {
  EditScript script{std::string(text), {}};
  auto size = static_cast<std::uint32_t>(text.size());
  // The result is always in 0..size: for size 10, variant 1 and k 1, 112648 % 11 gives 8.
  auto offset = [&](unsigned k) { return static_cast<std::uint16_t>((variant * 7919u + k * 104729u) % (size + 1)); };
  auto edit = [](std::uint16_t start, std::uint16_t end, std::string inserted) {
    ScriptEdit e;
    e.numbers[0] = start;
    e.numbers[1] = end;
    e.text = std::move(inserted);
    return e;
  };
  // Edits of what no other field sees of a function's header and inside
  // comments, each where the text has the place for it: a local declared,
  // renamed and retyped, a parameter renamed, words typed in a line and a
  // block comment, a doc marker.
  std::string model(text);
  // The anchor is searched in model, which already holds the earlier targeted edits, so each start
  // is an offset of the text that edit applies to.
  auto targeted = [&](std::string_view anchor, std::size_t skip, std::size_t removed, std::string inserted) {
    const std::size_t at = model.find(anchor);
    if (at == std::string::npos || at + skip + removed > 0xFFFF) return;
    const std::size_t start = at + skip;
    script.edits.push_back(edit(static_cast<std::uint16_t>(start), static_cast<std::uint16_t>(start + removed),
                                inserted));
    model.replace(start, removed, inserted);
  };
  switch (variant % 4) {
    case 0:
      targeted("(local ", 0, 0, "(local $n f32) ");
      targeted("(local $", 8, 0, "r");
      targeted("(param $", 8, 1, "");
      break;
    case 1:
      targeted("(local i32", 7, 3, "i64");
      targeted("(local $", 0, 0, "(local i32) ");
      break;
    case 2:
      targeted(";;", 2, 0, ";");
      targeted(";; ", 3, 0, "more ");
      break;
    default:
      targeted("(;", 2, 0, " note\n ");
      targeted(";;", 2, 0, " (func $f)");
      break;
  }
  // Typing an instruction, deleting a little, a line break in two steps of
  // one notification, a block comment opened and then closed.
  script.edits.push_back(edit(offset(1), offset(1), "(i32.const 1)"));
  // The end may pass the text's end; the reader's modulo of length + 1 brings it back.
  script.edits.push_back(edit(offset(2), static_cast<std::uint16_t>(offset(2) + 3), ""));
  // Joined, so the next edit goes into the same notification and inserts after this line break.
  ScriptEdit first = edit(offset(3), offset(3), "\n");
  first.joined = true;
  script.edits.push_back(first);
  script.edits.push_back(edit(offset(3), offset(3), "  local.get 0"));
  script.edits.push_back(edit(offset(4), offset(4), "(;"));
  script.edits.push_back(edit(offset(5), offset(5), ";)"));
  // Every fifth variant adds a raw range whose lines are the largest value, so its start and end
  // lie past the text.
  if (variant % 5 == 0) {
    ScriptEdit past;
    past.raw = true;
    past.numbers[0] = past.numbers[2] = 0xFFFF;
    past.text = ")";
    script.edits.push_back(past);
  }
  return write_edit_script(script);
}

}  // namespace quarnel::fuzz
