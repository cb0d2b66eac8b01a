#include "diagnostics_core/syntax_messages.h"

#include <algorithm>
#include <array>
#include <optional>
#include <vector>

#include "diagnostics_core/arity.h"
#include "parser/recovery_tokens.h"
#include "utils/position.h"
#include "utils/text.h"
#include "utils/utf8.h"
#include "wast/instruction_table.h"

namespace quarnel {
namespace {

// The tokens of an error read for its message; a longer error is told by
// these first ones or quoted.
constexpr std::size_t MAX_TOKENS = 256;

bool is_digit(char c) { return c >= '0' && c <= '9'; }

bool is_hex_digit(char c) { return is_digit(c) || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F'); }

// "$" and a name, or an unsigned integer.
bool is_index(std::string_view word) {
  if (word.size() > 1 && word[0] == '$') return true;
  std::string_view digits = word;
  bool hex = digits.starts_with("0x");
  if (hex) digits.remove_prefix(2);
  if (digits.empty() || digits.front() == '_') return false;
  for (char c : digits)
    if (c != '_' && !(hex ? is_hex_digit(c) : is_digit(c))) return false;
  return true;
}

// Whether a word may be a number: digits or a sign first, or inf or nan.
bool may_be_number(std::string_view word) {
  if (word.starts_with('+') || word.starts_with('-')) word.remove_prefix(1);
  return !word.empty() && (is_digit(word[0]) || word.starts_with("inf") || word.starts_with("nan"));
}

// A word that may name an instruction: a lower-case letter first.
bool instruction_shaped(std::string_view word) { return !word.empty() && word[0] >= 'a' && word[0] <= 'z'; }

std::string expected_index(std::string_view space) {
  const bool vowel = space.front() == 'a' || space.front() == 'e' || space.front() == 'i' || space.front() == 'o';
  return std::string("expected ") + (vowel ? "an " : "a ") + std::string(space) + " name or index";
}

// The spaces of the names or indices an instruction takes first, in order.
struct IndexImmediates {
  wast::Imm imm;
  std::array<std::string_view, 2> spaces;
};

constexpr IndexImmediates INDEX_IMMEDIATES[] = {
    {wast::Imm::Label, {"label"}},
    {wast::Imm::BrTable, {"label"}},
    {wast::Imm::BrOnCast, {"label"}},
    {wast::Imm::Func, {"function"}},
    {wast::Imm::Local, {"local"}},
    {wast::Imm::Global, {"global"}},
    {wast::Imm::Tag, {"tag"}},
    {wast::Imm::Elem, {"element segment"}},
    {wast::Imm::Data, {"data segment"}},
    {wast::Imm::Type, {"type"}},
    {wast::Imm::TypeType, {"type"}},
    {wast::Imm::TypeU32, {"type"}},
    {wast::Imm::TypeField, {"type", "field"}},
    {wast::Imm::TypeData, {"type", "data segment"}},
    {wast::Imm::TypeElem, {"type", "element segment"}},
};

// What an instruction's immediates (`operands`: the words after it, up to
// the next parenthesis) lack.
std::optional<std::string> immediate_fault(wast::Imm imm, const std::vector<std::string_view>& operands) {
  using wast::Imm;
  for (const IndexImmediates& row : INDEX_IMMEDIATES) {
    if (row.imm != imm) continue;
    for (std::size_t i = 0; i < row.spaces.size() && !row.spaces[i].empty(); ++i)
      if (i >= operands.size() || !is_index(operands[i])) return expected_index(row.spaces[i]);
    return std::nullopt;
  }
  // A memory or table first may be left out: the segment is what must stand.
  if (imm == Imm::MemoryInit && operands.empty()) return expected_index("data segment");
  if (imm == Imm::TableInit && operands.empty()) return expected_index("element segment");
  // A "$" with no name yet where an optional table, memory or segment goes.
  auto half_name = [&](std::size_t i) { return i < operands.size() && operands[i] == "$"; };
  if (imm == Imm::TableOpt || imm == Imm::TableCopy)
    if (half_name(0) || half_name(1)) return expected_index("table");
  if (imm == Imm::MemoryOpt || imm == Imm::MemoryCopy || imm == Imm::MemArg || imm == Imm::MemArgLane)
    if (half_name(0) || (imm == Imm::MemoryCopy && half_name(1))) return expected_index("memory");
  if (imm == Imm::TableInit || imm == Imm::MemoryInit) {
    const std::string_view space = imm == Imm::TableInit ? "element segment" : "data segment";
    if (operands.size() == 1 && half_name(0)) return expected_index(space);
    if (half_name(0)) return expected_index(imm == Imm::TableInit ? "table" : "memory");
    if (half_name(1)) return expected_index(space);
  }
  const bool number = imm == Imm::I32 || imm == Imm::I64 || imm == Imm::F32 || imm == Imm::F64;
  if (number && (operands.empty() || !may_be_number(operands[0]))) return "expected a number";
  return std::nullopt;
}

bool known_word(std::string_view word) {
  return wast::is_known_keyword(word) || lookup_instruction_arity(word) != nullptr;
}

// What is wrong with the instruction `word` at token `at` (its operands
// follow), if the words tell it.
std::optional<std::string> instruction_fault(std::string_view word, const std::vector<Token>& tokens, std::size_t at,
                                             std::string_view words, bool in_code) {
  wast::Imm imm = wast::Imm::None;
  if (wast::find_instruction(word, imm)) {
    std::vector<std::string_view> operands;
    for (std::size_t i = at + 1; i < tokens.size() && tokens[i].kind == TokenKind::Code; ++i)
      operands.push_back(words.substr(tokens[i].start, tokens[i].end - tokens[i].start));
    return immediate_fault(imm, operands);
  }
  if (in_code && instruction_shaped(word) && !known_word(word)) return "unknown instruction '" + std::string(word) + "'";
  return std::nullopt;
}

constexpr std::array<std::string_view, 5> TYPED_GROUPS = {"param", "result", "local", "field", "mut"};

// What the error's first word lacks in the form open before it on its line
// (`line_before`, up to the error): a value type in a group that declares
// types, a name or index an instruction takes.
std::optional<std::string> fault_in_open_form(std::string_view words, std::string_view line_before, bool in_code) {
  if (line_before.empty()) return std::nullopt;
  std::vector<Token> before;
  std::vector<std::size_t> open;  // indices in `before` of the "(" still open
  for (Token token = next_token(line_before, 0); token.kind != TokenKind::End;
       token = next_token(line_before, token.end)) {
    if (token.kind == TokenKind::Trivia) continue;
    if (token.kind == TokenKind::Open) open.push_back(before.size());
    if (token.kind == TokenKind::Close && !open.empty()) open.resize(open.size() - 1);
    before.push_back(token);
  }
  if (open.empty() || open.back() + 1 >= before.size() || before[open.back() + 1].kind != TokenKind::Code)
    return std::nullopt;
  Token first = next_token(words, 0);
  while (first.kind == TokenKind::Trivia) first = next_token(words, first.end);
  if (first.kind != TokenKind::Code) return std::nullopt;
  const std::string_view word = words.substr(first.start, first.end - first.start);
  auto text_of = [&](const Token& token) { return line_before.substr(token.start, token.end - token.start); };
  const std::string_view keyword = text_of(before[open.back() + 1]);
  if (std::find(TYPED_GROUPS.begin(), TYPED_GROUPS.end(), keyword) != TYPED_GROUPS.end())
    return instruction_shaped(word) && !known_word(word) ? std::optional<std::string>("expected a value type")
                                                         : std::nullopt;
  wast::Imm imm = wast::Imm::None;
  if (!in_code || !wast::find_instruction(keyword, imm)) return std::nullopt;
  std::vector<std::string_view> operands;
  for (std::size_t i = open.back() + 2; i < before.size(); ++i) {
    if (before[i].kind != TokenKind::Code) return std::nullopt;  // the error stands after a form
    operands.push_back(text_of(before[i]));
  }
  operands.push_back(word);
  return immediate_fault(imm, operands);
}

}  // namespace

std::string_view line_before(std::string_view text, std::size_t offset) {
  std::size_t start = offset;
  while (start > 0 && offset - start < MAX_QUOTE && text[start - 1] != '\n' && text[start - 1] != '\r') --start;
  return text.substr(start, offset - start);
}

bool holds_instructions(std::string_view field_keyword) {
  return field_keyword == "func" || field_keyword == "global" || field_keyword == "table" || field_keyword == "elem" ||
         field_keyword == "data";
}

std::string quoted_line(std::string_view words) {
  std::string_view line = words.substr(0, line_break_from(words, 0));
  if (line.ends_with('\r')) line.remove_suffix(1);
  if (line.size() <= MAX_QUOTE) return std::string(line);
  std::size_t cut = MAX_QUOTE;
  // Back to the start of the character that holds the cut.
  while (cut > 0 && (static_cast<unsigned char>(line[cut]) & 0xC0) == 0x80) --cut;
  return std::string(line.substr(0, cut)) + "...";
}

std::string syntax_error_message(std::string_view words, bool in_code, bool trim_quote, std::string_view line_before) {
  if (std::optional<std::string> fault = fault_in_open_form(words, line_before, in_code)) return *fault;
  std::vector<Token> tokens;
  for (Token token = next_token(words, 0); token.kind != TokenKind::End && tokens.size() < MAX_TOKENS;
       token = next_token(words, token.end))
    if (token.kind != TokenKind::Trivia) tokens.push_back(token);
  auto word_at = [&](std::size_t i) { return words.substr(tokens[i].start, tokens[i].end - tokens[i].start); };
  // A plain instruction first, then every folded one in order.
  if (!tokens.empty() && tokens[0].kind == TokenKind::Code)
    if (std::optional<std::string> fault = instruction_fault(word_at(0), tokens, 0, words, in_code)) return *fault;
  for (std::size_t i = 0; i + 1 < tokens.size(); ++i) {
    if (tokens[i].kind != TokenKind::Open || tokens[i + 1].kind != TokenKind::Code) continue;
    if (std::optional<std::string> fault = instruction_fault(word_at(i + 1), tokens, i + 1, words, in_code))
      return *fault;
  }
  std::string quote = quoted_line(words);
  return "Syntax error near: " + std::string(trim_quote ? trim(quote) : std::string_view(quote));
}

}  // namespace quarnel
