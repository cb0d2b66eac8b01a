// Instruction sequences: plain and folded instructions, structured control
// with its labels, and every instruction's immediates.
//
// Nesting is tracked on an explicit stack of frames, never by recursion, so
// that deeply nested input costs heap memory rather than call stack.
#include <algorithm>

#include "wast/module_parser.h"
#include "wast/numbers.h"

namespace quarnel::wast {

namespace {

// Nesting beyond this many open blocks and folded instructions is refused.
constexpr std::size_t MAX_NESTING = 1u << 20;

// Kinds for which is_sequence holds read instructions until a closing token; the others are states
// of a folded form that wait for a particular sub-form or ")".
enum class FrameKind : std::uint8_t {
  // Outermost: a sequence ending at ")" (not consumed), or one folded
  // instruction.
  Sequence,
  Folded,
  // Plain structured instructions, closed by "end" (or "delegate").
  Block,
  // On "else" an If frame becomes Else. On "catch" or "catch_all" a Try or Catch frame becomes
  // Catch or CatchAll. The frame and the label pushed for it therefore stay until "end".
  If,
  Else,
  Try,
  Catch,
  CatchAll,
  // "(op immediates operands...)".
  Operands,
  // "(block ...)", "(loop ...)", "(try_table ...)".
  FoldedBlock,
  // "(if label type conditions... (then ...) (else ...))".
  FoldedIfConditions,
  // A folded if moves through these in order: FoldedThen inside (then ...), FoldedAfterThen
  // waiting for (else or ")", FoldedElse inside the else, and FoldedIfDone waiting only for ")".
  FoldedThen,
  FoldedAfterThen,
  FoldedElse,
  FoldedIfDone,
  // Legacy "(try label type (do ...) (catch x ...)* (catch_all ...)?)" or
  // "(try label type (do ...) (delegate l))".
  FoldedTryStart,
  // A folded try goes from FoldedTryStart to FoldedDo inside (do ...), and back to FoldedHandlers
  // after each sub-form. It enters FoldedCatch or FoldedCatchAll for a handler and ends in
  // FoldedTryDone, which waits for ")".
  FoldedDo,
  FoldedHandlers,
  FoldedCatch,
  FoldedCatchAll,
  FoldedTryDone,
};

// One open level of nesting. label and named keep the block's identifier, so that end and else can
// compare their label with it and a folded if or try can push it again for each body.
struct Frame {
  FrameKind kind = FrameKind::Sequence;
  bool named = false;
  // The folded try's label was removed by "delegate"; the folded single
  // instruction was read.
  bool done = false;
  // Set by a folded try's first catch; after it "(delegate" is no longer accepted.
  bool seen_catch = false;
  std::string_view label;
};

Frame frame_of(FrameKind kind) {
  Frame frame;
  frame.kind = kind;
  return frame;
}

bool is_sequence(FrameKind kind) {
  switch (kind) {
    case FrameKind::Sequence:
    case FrameKind::Block:
    case FrameKind::If:
    case FrameKind::Else:
    case FrameKind::Try:
    case FrameKind::Catch:
    case FrameKind::CatchAll:
    case FrameKind::FoldedBlock:
    case FrameKind::FoldedThen:
    case FrameKind::FoldedElse:
    case FrameKind::FoldedDo:
    case FrameKind::FoldedCatch:
    case FrameKind::FoldedCatchAll:
      return true;
    default:
      return false;
  }
}

// Only these frames are closed by "end".
bool is_plain_block(FrameKind kind) {
  return kind == FrameKind::Block || kind == FrameKind::If || kind == FrameKind::Else ||
         kind == FrameKind::Try || kind == FrameKind::Catch || kind == FrameKind::CatchAll;
}

// Keywords that only close or divide a plain block; open_folded refuses them as the head of a
// folded instruction.
bool is_structural(Imm imm) {
  return imm == Imm::Else || imm == Imm::End || imm == Imm::Catch || imm == Imm::CatchAll ||
         imm == Imm::Delegate;
}

}  // namespace

// labels_ holds every label, unnamed ones too, so each pop_label matches its push. label_counts_
// counts only the named ones, per name, so shadowing works: two nested blocks $l give a count of
// 2, and $l is still known after the inner one closes.
void ModuleParser::push_label(std::string_view name, bool named) {
  labels_.push_back({name, named});
  if (named) ++label_counts_[name];
}

// Needs a label on labels_. A count that reaches zero is erased, so that contains() then reports
// the name unknown.
void ModuleParser::pop_label() {
  const Label label = labels_.back();
  labels_.pop_back();
  if (label.named) {
    const auto found = label_counts_.find(label.name);
    if (--found->second == 0) label_counts_.erase(found);
  }
}

// The name is looked up only when read_index returns true, and it may belong to an open label at
// any depth.
void ModuleParser::parse_label_ref() {
  std::string_view name;
  std::size_t offset;
  if (read_index(name, offset) && !label_counts_.contains(name)) {
    in_.fail(offset, "unknown label " + shown_id(name));
  }
}

void ModuleParser::parse_blocktype() { parse_typeuse(UseContext::Block, false); }

// Each handler is recognized by the keyword after "(" before anything is consumed, so a "(" that
// starts the body is left alone. catch and catch_ref take a tag and a label; catch_all and
// catch_all_ref take only a label.
void ModuleParser::parse_try_table_catches() {
  while (in_.at(TokenKind::LParen)) {
    if (in_.at_keyword("catch", 1) || in_.at_keyword("catch_ref", 1)) {
      in_.next();
      in_.next();
      reference(Space::Tag);
      parse_label_ref();
    } else if (in_.at_keyword("catch_all", 1) || in_.at_keyword("catch_all_ref", 1)) {
      in_.next();
      in_.next();
      parse_label_ref();
    } else {
      return;
    }
    in_.expect(TokenKind::RParen);
  }
}

// Reads "offset=" and then "align=", each optional and only in that order. The offset must be
// natural and fit in 64 bits.
void ModuleParser::parse_memarg() {
  if (in_.at(TokenKind::Keyword)) {
    const Token token = in_.peek();
    const std::string_view word = in_.text_of(token);
    if (word.starts_with("offset=")) {
      const std::string_view value = word.substr(7);
      if (classify_number(value) != NumberShape::Nat) in_.unexpected(token);
      if (!nat_value(value)) in_.fail(token.offset, "i64 constant out of range");
      in_.next();
    }
  }
  if (in_.at(TokenKind::Keyword)) {
    const Token token = in_.peek();
    const std::string_view word = in_.text_of(token);
    if (word.starts_with("align=")) {
      const std::string_view value = word.substr(6);
      if (classify_number(value) != NumberShape::Nat) in_.unexpected(token);
      const std::optional<std::uint64_t> align = nat_value(value);
      // x & (x - 1) clears the lowest set bit, so it is zero only for a power of two: 8 & 7 = 0
      // passes, 12 & 11 = 8 fails. Zero is refused first.
      if (!align || *align == 0 || (*align & (*align - 1)) != 0) {
        in_.fail(token.offset, "alignment must be a power of two");
      }
      in_.next();
    }
  }
}

void ModuleParser::parse_lane_index() {
  const Token token = in_.peek();
  if (token.kind != TokenKind::Nat) in_.unexpected(token);
  const std::optional<std::uint64_t> value = nat_value(in_.text_of(token));
  if (!value || *value > 0xFF) in_.fail(token.offset, "i8 constant out of range");
  in_.next();
}

// Number of literal-like tokens ahead (at most 17), for the lane count checks
// of v128.const and i8x16.shuffle: counted before any lane is read, so that a
// wrong count is reported as such. Reads ahead through a copy of the cursor.
std::size_t count_lane_literals(Cursor& in) {
  Cursor scratch = in;
  std::size_t count = 0;
  // Stops after 17 tokens, which is enough to tell any count above 16 from a right one. Reserved
  // tokens and nan: keywords count as lanes, so a bad lane is reported by the lane reader and not
  // as a wrong count.
  while (count <= 16) {
    const Token& token = scratch.peek();
    const bool literal = token.kind == TokenKind::Nat || token.kind == TokenKind::Int ||
                         token.kind == TokenKind::Float || token.kind == TokenKind::Reserved ||
                         (token.kind == TokenKind::Keyword &&
                          (is_float_keyword(scratch.text_of(token)) ||
                           scratch.text_of(token).starts_with("nan:")));
    if (!literal) break;
    scratch.next();
    ++count;
  }
  return count;
}

// Reads a v128 shape and its lanes; i32x4, for example, needs 4 literals, each checked against 32
// bits. With pattern set, a float lane may also be nan:canonical or nan:arithmetic.
void parse_v128_lanes(Cursor& in_, bool pattern) {
  const Token shape = in_.peek();
  if (shape.kind != TokenKind::Keyword) in_.unexpected(shape);
  const std::string_view word = in_.text_of(shape);
  unsigned lanes;
  unsigned bits;
  bool is_float = false;
  if (word == "i8x16") {
    lanes = 16, bits = 8;
  } else if (word == "i16x8") {
    lanes = 8, bits = 16;
  } else if (word == "i32x4") {
    lanes = 4, bits = 32;
  } else if (word == "i64x2") {
    lanes = 2, bits = 64;
  } else if (word == "f32x4") {
    lanes = 4, bits = 32, is_float = true;
  } else if (word == "f64x2") {
    lanes = 2, bits = 64, is_float = true;
  } else {
    in_.unexpected(shape);
  }
  in_.next();
  // The count is checked before any lane is read, and the failure points at the first lane token.
  if (count_lane_literals(in_) != lanes) in_.fail(in_.peek().offset, "wrong number of lane literals");
  for (unsigned i = 0; i < lanes; ++i) {
    if (is_float) {
      if (pattern && (in_.at_keyword("nan:canonical") || in_.at_keyword("nan:arithmetic"))) {
        in_.next();
      } else {
        in_.float_literal(bits);
      }
    } else {
      in_.int_literal(bits);
    }
  }
}

// Reads the immediates of an instruction whose keyword is already consumed, as its Imm kind says;
// op is used only for the failure on an unknown kind.
void ModuleParser::parse_immediates(Imm imm, const Token& op) {
  switch (imm) {
    case Imm::None:
      return;
    case Imm::Label:
      parse_label_ref();
      return;
    case Imm::BrTable:
      // br_table needs at least one label, and every index read is a label reference.
      if (!in_.at_index()) in_.unexpected_next();
      while (in_.at_index()) parse_label_ref();
      return;
    case Imm::BrOnCast:
      parse_label_ref();
      parse_reftype();
      parse_reftype();
      return;
    case Imm::Func:
      reference(Space::Func);
      return;
    case Imm::Local:
      reference_local();
      return;
    case Imm::Global:
      reference(Space::Global);
      return;
    case Imm::Tag:
      reference(Space::Tag);
      return;
    case Imm::TableOpt:
      if (in_.at_index()) reference(Space::Table);
      return;
    case Imm::TableCopy:
      if (in_.at_index()) {
        reference(Space::Table);
        reference(Space::Table);
      }
      return;
    case Imm::TableInit:
    // Two indices mean a table or memory, then a segment; one index means the segment alone.
    // "table.init 1 2" gives table 1 and element segment 2, while "table.init 2" gives element
    // segment 2.
    case Imm::MemoryInit: {
      const Space first = imm == Imm::TableInit ? Space::Table : Space::Memory;
      const Space segment = imm == Imm::TableInit ? Space::Elem : Space::Data;
      if (!in_.at_index()) in_.unexpected_next();
      if (in_.at_index(1)) {
        reference(first);
        reference(segment);
      } else {
        reference(segment);
      }
      return;
    }
    case Imm::Elem:
      reference(Space::Elem);
      return;
    case Imm::MemoryOpt:
      if (in_.at_index()) reference(Space::Memory);
      return;
    case Imm::MemoryCopy:
      if (in_.at_index()) {
        reference(Space::Memory);
        reference(Space::Memory);
      }
      return;
    case Imm::Data:
      reference(Space::Data);
      return;
    case Imm::MemArg:
      if (in_.at_index()) reference(Space::Memory);
      parse_memarg();
      return;
    case Imm::MemArgLane: {
      // "memidx? memarg lane": a leading index is the memory when another
      // index or a memarg follows it.
      const bool memory = in_.at(TokenKind::Id) ||
                          (in_.at(TokenKind::Nat) &&
                           (in_.at(TokenKind::Nat, 1) ||
                            (in_.at(TokenKind::Keyword, 1) &&
                             (in_.text_of(in_.peek(1)).starts_with("offset=") ||
                              in_.text_of(in_.peek(1)).starts_with("align=")))));
      // For example, "1 0" gives memory 1 and lane 0, while a lone "3" is the lane.
      if (memory) reference(Space::Memory);
      parse_memarg();
      parse_lane_index();
      return;
    }
    case Imm::I32:
      in_.int_literal(32);
      return;
    case Imm::I64:
      in_.int_literal(64);
      return;
    case Imm::F32:
      in_.float_literal(32);
      return;
    case Imm::F64:
      in_.float_literal(64);
      return;
    case Imm::V128:
      parse_v128_lanes(in_, false);
      return;
    case Imm::Lane:
      parse_lane_index();
      return;
    case Imm::Shuffle:
      // Exactly 16 lanes are required, counted before any is read.
      if (count_lane_literals(in_) != 16) in_.fail(in_.peek().offset, "invalid lane length");
      for (int i = 0; i < 16; ++i) {
        // Any number is read as a lane, but only 0 to 255 are lane indices.
        const Token lane = in_.peek();
        // Signed integers and floats fail with the range message here; other tokens go on to
        // parse_lane_index, which checks their kind and range.
        if (lane.kind == TokenKind::Int || lane.kind == TokenKind::Float ||
            (lane.kind == TokenKind::Keyword && is_float_keyword(in_.text_of(lane)))) {
          in_.fail(lane.offset, "i8 constant out of range");
        }
        parse_lane_index();
      }
      return;
    case Imm::Select: {
      // parse_results adds select's result types to pool_, and cutting pool_ back to its old size
      // drops them again.
      const std::size_t mark = pool_.size();
      parse_results();
      pool_.resize(mark);
      return;
    }
    case Imm::CallIndirect:
      if (in_.at_index()) reference(Space::Table);
      parse_typeuse(UseContext::Indirect, false);
      return;
    case Imm::HeapType: {
      // The heap type is read for its checks and then discarded.
      ValType type;
      parse_heaptype(type);
      return;
    }
    case Imm::RefType:
      parse_reftype();
      return;
    case Imm::Type:
      parse_type_ref();
      return;
    case Imm::TypeField: {
      const TypeRef type = parse_type_ref();
      const Token field = in_.peek();
      // A numeric field is read as a u32; a named field is recorded in field_refs_ with its type
      // and offset instead of being looked up here.
      if (field.kind == TokenKind::Nat) {
        in_.u32();
      } else if (field.kind == TokenKind::Id) {
        in_.next();
        field_refs_.push_back({type, take_id(field), field.offset});
      } else {
        in_.unexpected(field);
      }
      return;
    }
    case Imm::TypeType:
      parse_type_ref();
      parse_type_ref();
      return;
    case Imm::TypeU32:
      parse_type_ref();
      in_.u32();
      return;
    case Imm::TypeData:
      parse_type_ref();
      reference(Space::Data);
      return;
    case Imm::TypeElem:
      parse_type_ref();
      reference(Space::Elem);
      return;
    default:
      in_.unexpected(op);
  }
}

// Reads either a sequence of instructions that ends at a ")" it leaves unconsumed, or exactly one
// folded instruction. Each pass of the loop peeks one token and acts on the top frame. Frames are
// pushed when a block or folded form opens and popped when it closes. Depth is therefore bounded
// by MAX_NESTING, not by the call stack. in_function decides whether branch hints are allowed.
void ModuleParser::parse_instrs(Body body, bool in_function) {
  std::vector<Frame> frames;
  frames.push_back(frame_of(body == Body::Sequence ? FrameKind::Sequence : FrameKind::Folded));
  // Set by a branch hint and cleared by the next instruction keyword or folded head, so two hints
  // before one instruction fail.
  bool hint_pending = false;

  // Opens the block or folded instruction whose keyword has just been read.
  const auto open_block = [&](Imm imm, bool folded) {
    if (frames.size() >= MAX_NESTING) in_.fail(in_.peek().offset, "nesting too deep");
    Frame frame = frame_of(FrameKind::Block);
    if (in_.at(TokenKind::Id)) {
      frame.named = true;
      frame.label = take_id(in_.next());
    }
    // A try_table's catch labels are read before push_label, so they resolve against the labels
    // outside this block.
    parse_blocktype();
    if (imm == Imm::TryTable) parse_try_table_catches();
    switch (imm) {
      case Imm::Block:
      case Imm::Loop:
      case Imm::TryTable:
        frame.kind = folded ? FrameKind::FoldedBlock : FrameKind::Block;
        push_label(frame.label, frame.named);
        break;
      case Imm::If:
        // A folded if or try pushes its label only when its then, else or do body opens, so its
        // conditions are read outside its label's scope. A plain if or try pushes its label at
        // once and keeps it across else and catch.
        frame.kind = folded ? FrameKind::FoldedIfConditions : FrameKind::If;
        if (!folded) push_label(frame.label, frame.named);
        break;
      default:  // Imm::Try
        frame.kind = folded ? FrameKind::FoldedTryStart : FrameKind::Try;
        if (!folded) push_label(frame.label, frame.named);
        break;
    }
    frames.push_back(frame);
  };

  // "(" and a keyword are ahead: starts a folded instruction.
  const auto open_folded = [&] {
    // The keyword is checked before "(" is consumed; a known structural keyword, as in "(end",
    // fails with "unexpected token".
    const Token keyword = in_.peek(1);
    if (keyword.kind != TokenKind::Keyword) in_.unexpected(keyword);
    Imm imm;
    if (!find_instruction(in_.text_of(keyword), imm) || is_structural(imm)) in_.unexpected(keyword);
    in_.next();
    in_.next();
    // A pending hint is used up by this instruction.
    hint_pending = false;
    if (imm == Imm::Block || imm == Imm::Loop || imm == Imm::If || imm == Imm::TryTable ||
        imm == Imm::Try) {
      open_block(imm, true);
      return;
    }
    if (frames.size() >= MAX_NESTING) in_.fail(keyword.offset, "nesting too deep");
    // Other folded instructions read their immediates now, then their folded operands in an
    // Operands frame until ")".
    parse_immediates(imm, keyword);
    frames.push_back(frame_of(FrameKind::Operands));
  };

  // "end", "else" and their optional label, which must repeat the block's.
  const auto closing_label = [&](const Frame& frame) {
    // The label is optional, but when given it must equal the block's, and an unnamed block takes
    // none: "block $a ... end $b" fails at $b.
    if (!in_.at(TokenKind::Id)) return;
    const Token id = in_.next();
    if (!frame.named || take_id(id) != frame.label) in_.fail(id.offset, "mismatching label");
  };

  // A hint outside a function fails, and so do two hints in a row; parse_branch_hint reads the
  // hint itself.
  const auto hint = [&] {
    if (!in_function) in_.fail(in_.peek().offset, "@metadata.code.branch_hint annotation: not in a function");
    if (hint_pending) {
      in_.fail(in_.peek().offset, "@metadata.code.branch_hint annotation: duplicate annotation");
    }
    parse_branch_hint();
    hint_pending = true;
  };

  // Where only folded instructions may stand: one of them, or a branch hint.
  const auto operand = [&](const Token& token) {
    if (token.kind == TokenKind::LParen) {
      open_folded();
    } else if (token.kind == TokenKind::Annotation && token.annotation == AnnotationKind::BranchHint) {
      hint();
    } else {
      in_.unexpected(token);
    }
  };

  while (true) {
    const Token token = in_.peek();
    const FrameKind kind = frames.back().kind;

    // In frames that read instructions, a keyword, "(", a branch hint or ")" decides what happens;
    // anything else fails.
    if (is_sequence(kind)) {
      if (token.kind == TokenKind::Keyword) {
        Imm imm;
        if (!find_instruction(in_.text_of(token), imm)) in_.unexpected(token);
        Frame& frame = frames.back();
        switch (imm) {
          // Only plain blocks take "end"; the label is checked before it is popped.
          case Imm::End:
            if (!is_plain_block(kind)) in_.unexpected(token);
            in_.next();
            closing_label(frame);
            pop_label();
            frames.pop_back();
            break;
          // The frame and its label stay; turning the frame into Else makes a second "else" fail.
          case Imm::Else:
            if (kind != FrameKind::If) in_.unexpected(token);
            in_.next();
            closing_label(frame);
            frame.kind = FrameKind::Else;
            break;
          // catch follows a try or another catch; after catch_all, neither catch nor catch_all is
          // accepted.
          case Imm::Catch:
            if (kind != FrameKind::Try && kind != FrameKind::Catch) in_.unexpected(token);
            in_.next();
            reference(Space::Tag);
            frame.kind = FrameKind::Catch;
            break;
          case Imm::CatchAll:
            if (kind != FrameKind::Try && kind != FrameKind::Catch) in_.unexpected(token);
            in_.next();
            frame.kind = FrameKind::CatchAll;
            break;
          // Allowed only while no handler has been read. The try's own label is popped before the
          // target is read, so "try $t ... delegate $t" needs an outer $t.
          case Imm::Delegate:
            if (kind != FrameKind::Try) in_.unexpected(token);
            in_.next();
            pop_label();
            parse_label_ref();
            frames.pop_back();
            break;
          case Imm::Block:
          case Imm::Loop:
          case Imm::If:
          case Imm::TryTable:
          case Imm::Try:
            in_.next();
            open_block(imm, false);
            break;
          default:
            in_.next();
            parse_immediates(imm, token);
            break;
        }
        // Every instruction keyword, end and else included, uses up a pending hint.
        hint_pending = false;
        continue;
      }
      if (token.kind == TokenKind::LParen) {
        open_folded();
        continue;
      }
      if (token.kind == TokenKind::Annotation && token.annotation == AnnotationKind::BranchHint) {
        hint();
        continue;
      }
      // A ")" closes the frame as its kind says; for Sequence it is left to the caller.
      if (token.kind != TokenKind::RParen) in_.unexpected(token);
      Frame& frame = frames.back();
      switch (kind) {
        case FrameKind::Sequence:
          return;
        case FrameKind::FoldedBlock:
          in_.next();
          pop_label();
          frames.pop_back();
          break;
        // The then-body's label is popped; it is pushed again if an else follows.
        case FrameKind::FoldedThen:
          in_.next();
          pop_label();
          frame.kind = FrameKind::FoldedAfterThen;
          break;
        case FrameKind::FoldedElse:
          in_.next();
          pop_label();
          frame.kind = FrameKind::FoldedIfDone;
          break;
        // No label is popped here: the try's label stays in scope through its handlers and is
        // popped when the try closes.
        case FrameKind::FoldedDo:
        case FrameKind::FoldedCatch:
          in_.next();
          frame.kind = FrameKind::FoldedHandlers;
          break;
        case FrameKind::FoldedCatchAll:
          in_.next();
          frame.kind = FrameKind::FoldedTryDone;
          break;
        // A plain block still waiting for "end" cannot be closed by ")".
        default:  // a plain block still open
          in_.unexpected(token);
      }
      // When only the Folded frame is left, its one instruction has been read together with its
      // ")".
      if (frames.size() == 1 && frames.back().kind == FrameKind::Folded) return;
      continue;
    }

    Frame& frame = frames.back();
    switch (kind) {
      case FrameKind::Folded:
        if (frame.done) return;
        if (token.kind != TokenKind::LParen) in_.unexpected(token);
        frame.done = true;
        open_folded();
        break;
      case FrameKind::Operands:
        // Operands run until ")", which closes the folded instruction.
        if (token.kind == TokenKind::RParen) {
          in_.next();
          frames.pop_back();
        } else {
          operand(token);
        }
        break;
      case FrameKind::FoldedIfConditions:
        // Conditions are read as operands until "(then", which opens the then-body and pushes the
        // if's label.
        if (in_.at_form("then")) {
          in_.next();
          in_.next();
          push_label(frame.label, frame.named);
          frame.kind = FrameKind::FoldedThen;
        } else {
          operand(token);
        }
        break;
      case FrameKind::FoldedAfterThen:
        if (in_.at_form("else")) {
          in_.next();
          in_.next();
          push_label(frame.label, frame.named);
          frame.kind = FrameKind::FoldedElse;
        } else if (token.kind == TokenKind::RParen) {
          in_.next();
          frames.pop_back();
        } else {
          in_.unexpected(token);
        }
        break;
      case FrameKind::FoldedIfDone:
        in_.expect(TokenKind::RParen);
        frames.pop_back();
        break;
      case FrameKind::FoldedTryStart:
        // A folded try must go on with "(do"; when a "(" is ahead, the failure names the keyword
        // after it.
        if (!in_.at_form("do")) in_.unexpected(token.kind == TokenKind::LParen ? in_.peek(1) : token);
        in_.next();
        in_.next();
        push_label(frame.label, frame.named);
        frame.kind = FrameKind::FoldedDo;
        break;
      case FrameKind::FoldedHandlers:
        if (in_.at_form("catch")) {
          in_.next();
          in_.next();
          reference(Space::Tag);
          frame.seen_catch = true;
          frame.kind = FrameKind::FoldedCatch;
        } else if (in_.at_form("catch_all")) {
          in_.next();
          in_.next();
          frame.kind = FrameKind::FoldedCatchAll;
        } else if (in_.at_form("delegate") && !frame.seen_catch) {
          in_.next();
          in_.next();
          pop_label();
          frame.done = true;
          parse_label_ref();
          in_.expect(TokenKind::RParen);
          frame.kind = FrameKind::FoldedTryDone;
        } else if (token.kind == TokenKind::RParen) {
          in_.next();
          pop_label();
          frames.pop_back();
        } else {
          in_.unexpected(token.kind == TokenKind::LParen ? in_.peek(1) : token);
        }
        break;
      case FrameKind::FoldedTryDone:
        in_.expect(TokenKind::RParen);
        // done means that delegate already popped the label.
        if (!frame.done) pop_label();
        frames.pop_back();
        break;
      default:
        in_.unexpected(token);
    }
    // A folded body returns as soon as its single instruction is closed.
    if (frames.size() == 1 && frames.back().kind == FrameKind::Folded && frames.back().done) return;
  }
}

}  // namespace quarnel::wast
