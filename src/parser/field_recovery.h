#pragma once

// Keeps every module field readable while a text is half typed.
//
// A broken field (parser/field_layout.h tells where each field lies) is read
// from an "analysis text" instead of the document: the document with a few
// bytes replaced so that the field parses on its own. An unclosed field is
// closed where its forms end (after the last token before a line at their
// indentation, or at its end), its half-typed last words cut away as far as
// the parser needs; what cannot be read in a closed field (an error node) is
// blanked, the smallest expression or the words that hold it. Every other
// field is read as it stands. Stray ")" and words outside every field become
// blanks.
//
// The analysis text has the document's length, keeps every line break, and
// replaces characters only by characters of the same UTF-16 width, so byte
// offsets, rows and columns of the tree parsed from it hold for the document
// itself. A text that parses as it stands gets no recovery at all.

#include <tree_sitter/api.h>

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "parser/field_layout.h"
#include "parser/recovery_tokens.h"

namespace quarnel {

// A replacement of document bytes by as many other bytes.
struct TextPatch {
  std::uint32_t start = 0;
  std::string bytes;  // takes the place of text[start, start + bytes.size())
};

// A "$" name as written, and where.
struct WrittenName {
  ByteSpan span;
  std::string text;
};

// A field that the analysis reads otherwise than the document has it.
struct RepairedField {
  std::uint32_t start = 0;  // its "("
  std::uint32_t end = 0;    // where it ends in the analysis text
  // The first byte from which the analysis reads the field otherwise than
  // its author wrote it: a cut, a closer, a blank, a node the parser made
  // up. A finding inside the field that reaches past it may be the repair's.
  std::uint32_t cut = 0;
  // The innermost form still open where each run of its forms ends: the "("
  // and the keyword after it, each reported "Missing )".
  std::vector<ByteSpan> unclosed;
  // What its author wrote that the parser cannot read: the words or the
  // expression blanked, or read with a part the parser made up.
  std::vector<ByteSpan> errors;
  // Closed before its body began: what it declares may still grow (a
  // function's results, more parameters).
  bool open_header = false;
  // Its "$" name when the analysis text had to leave it out (to make room
  // for a ")" at the text's end): the field keeps it all the same.
  std::optional<WrittenName> dropped_name;
};

struct FieldRecovery {
  std::vector<RepairedField> fields;  // in text order
  // Blanked ")" (a run with only blanks between them is one) and words
  // outside every field.
  std::vector<ByteSpan> strays;
  // Modules still open at the text's end, whose ")" the parser makes up
  // there: each the "(" of "(module" and the end of its last token (in the
  // document: the analysis may have cut what ends the analysis text).
  std::vector<ByteSpan> open_modules;
  // Modules that a later module or command ends, whose ")" the analysis
  // text writes: each the "(" of "(module" and the end of its keyword.
  std::vector<ByteSpan> ended_modules;
  std::vector<TextPatch> patches;  // in text order, disjoint
};

// The text with the patches applied.
std::string apply_patches(std::string_view text, std::span<const TextPatch> patches);

// Follows an edit of the document, for the next parse (which tells the
// parser where the old patches were): patches after the edited bytes move
// with them, patch bytes that the edit replaced are dropped, and the rest
// of the recovery is forgotten.
void edit_field_recovery(FieldRecovery& recovery, const TSInputEdit& edit);

// Blanks bytes[from, to): ASCII bytes become spaces, line breaks stay, a
// character of two or three bytes U+00A0 or U+200B, one of four two U+00A0,
// so that every character keeps its UTF-16 width.
void blank_bytes(std::string& bytes, std::size_t from, std::size_t to);

// The analysis bytes of one broken field, found step by step: a repair
// proposes bytes for the field, the caller parses them and tells it where
// the parser could not read them, and it proposes bytes that leave that
// out, until the parser reads them or nothing is left to leave out.
class FieldRepair {
 public:
  FieldRepair(std::string_view text, const LayoutField& field);

  // The document bytes the repair replaces: from the field's "(" to the
  // start of what follows it.
  std::uint32_t start() const { return start_; }
  std::uint32_t end() const { return end_; }
  // The bytes that take their place; with `module_closer`, the ")" of a
  // module that ends with the field too.
  std::string bytes(bool module_closer = true) const;
  // Whether the field's last close point ends its module too.
  bool closes_module() const { return closes_module_; }


  // Leaves out what holds the bytes [error.start, error.end) of the last
  // proposal that the parser could not read. False when nothing is left.
  bool step(ByteSpan error);

  // Whether `offset` lies where forms left open were being typed (from the
  // innermost one's "(", or from the line start when only the field is
  // open, to where they are closed): a step on an error there leaves out
  // the last words typed.
  bool in_typed_tail(std::uint32_t offset) const;
  // Whether the bytes at `offset` are the repair's closing of the field's
  // open forms (a node the parser makes up there is the repair's too).
  bool in_closing(std::uint32_t offset) const;
  // The smallest expression of the document, within the field, around
  // `offset`.
  ByteSpan expression_at(std::uint32_t offset) const;

  // What the analysis keeps of the field; `made_up` are the places where
  // the parser made up a node in the repair's last bytes.
  RepairedField record(std::span<const std::uint32_t> made_up) const;

 private:
  enum class Plan : std::uint8_t { ClosePoints, Outermost, Header, Whole, None };
  struct Point {
    ClosePoint layout;
    std::uint32_t kept_end = 0;   // the end of the last token kept before it
    std::vector<OpenForm> forms;  // the forms it still closes (those opened before kept_end)
  };

  void plan(Plan plan);
  // Where the forms left open at a point were being typed: from the
  // innermost one's "(" on, or, when only the field is open, on the line
  // the point ends.
  std::uint32_t typed_tail(const Point& point) const;
  // Drops the last token kept before point i; false when it closes nothing.
  bool drop(Point& point);
  // Drops tokens before each point until its closers fit.
  bool fit();
  // How many ")" the repair writes after point i.
  std::size_t closers(std::size_t i, bool module_closer) const;
  // The positions after a point where its closers may go.
  std::vector<std::uint32_t> slots(const Point& point, std::size_t needed) const;
  // Switches to the next plan that fits; false when none is left.
  bool cut_further();
  const Token* token_at(std::uint32_t offset) const;
  std::size_t token_index_before(std::uint32_t offset) const;  // of the last code token ending at or before it
  bool blanked(std::uint32_t offset) const;
  std::uint32_t line_start(std::uint32_t offset) const;
  // Whether token i is the keyword right after a "(".
  bool is_keyword(std::size_t i) const;
  // What to blank for an error node over `error` in closed text: the last
  // word in it that is no keyword, else the expressions around it.
  std::optional<ByteSpan> error_unit(ByteSpan error) const;

  std::string_view text_;
  const LayoutField field_;
  std::uint32_t start_ = 0;
  std::uint32_t end_ = 0;
  bool closes_module_ = false;
  bool closed_by_own_closer_ = false;  // the field's own ")" is in the text and kept
  std::vector<Token> tokens_;          // of [start_, end_)
  std::vector<std::size_t> match_;     // the matching parenthesis of each token, or NOT_FOUND
  Plan plan_ = Plan::None;
  std::vector<Point> points_;
  std::vector<ByteSpan> blanks_;       // in text order, disjoint
  std::vector<ByteSpan> blanked_errors_;
};

// The patches that blank the layout's strays, with the spans reported
// (a run of ")" with only blanks between them is one).
std::vector<ByteSpan> stray_runs(std::string_view text, const FieldLayout& layout);
TextPatch blank_patch(std::string_view text, ByteSpan span);

}  // namespace quarnel
