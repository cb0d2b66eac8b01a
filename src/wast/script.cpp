/*
 * Parses a script: a sequence of commands, or, when the text does not begin with a command, a bare
 * module. Commands are read directly from the shared cursor. Inline text modules go to a
 * ModuleParser on the same cursor. Quoted modules are decoded, lexed and parsed again as a
 * separate text, and an error offset is mapped back into the source strings. Nested "script" and
 * "thread" commands share a depth counter capped at MAX_SCRIPT_NESTING.
 */
#include "wast/script.h"

#include <algorithm>
#include <string>
#include <vector>

#include "wast/entry.h"
#include "wast/lexer.h"
#include "wast/module_parser.h"

namespace quarnel::wast {

namespace {

// "script" and "thread" commands nest; deeper nesting is refused.
constexpr std::size_t MAX_SCRIPT_NESTING = 64;

// Keywords that, right after a leading "(", make the text a script; "module" is among them, so
// "(module ...)" at the start is read as a command.
constexpr std::string_view COMMANDS[] = {
    "module", "register", "invoke", "get", "assert_return", "assert_trap", "assert_exhaustion",
    "assert_exception", "assert_malformed", "assert_invalid", "assert_unlinkable",
    "assert_malformed_custom", "assert_invalid_custom", "script", "input", "output", "thread",
    "wait"};

// Heap types written as keywords in a ref.null value; any other heap type must be an index.
constexpr std::string_view ABSTRACT_HEAP_TYPES[] = {
    "func", "extern", "any", "eq", "i31", "struct", "array", "none", "nofunc", "noextern", "exn", "noexn"};

bool is_command(std::string_view word) {
  return std::find(std::begin(COMMANDS), std::end(COMMANDS), word) != std::end(COMMANDS);
}

// How a module inside a command is treated when it is quoted text.
enum class QuoteCheck { Parse, Ignore };

}  // namespace

class ScriptParser {
 public:
  explicit ScriptParser(Cursor& in) : in_(in) {}

  void parse_text() {
    // Only looks two tokens ahead without consuming them; "(func ..." falls through to module
    // fields.
    if (in_.at(TokenKind::LParen) && in_.at(TokenKind::Keyword, 1) &&
        is_command(in_.text_of(in_.peek(1)))) {
      parse_commands();
    } else {
      ModuleParser module(in_);
      module.parse_fields_and_finish();
    }
    in_.expect(TokenKind::Eof);
  }

 private:
  // Commands up to ")" or the end of input (not consumed).
  void parse_commands() {
    while (!in_.at(TokenKind::RParen) && !in_.at(TokenKind::Eof)) parse_command();
  }

  void parse_command() {
    in_.expect(TokenKind::LParen);
    const Token keyword = in_.peek();
    if (keyword.kind != TokenKind::Keyword) in_.unexpected(keyword);
    const std::string_view word = in_.text_of(keyword);
    in_.next();
    if (word == "module") {
      parse_module_rest(QuoteCheck::Parse, true);
      return;
    }
    if (word == "register") {
      // register takes a name string, then an optional module identifier.
      in_.name();
      if (in_.at(TokenKind::Id)) in_.next();
    } else if (word == "invoke" || word == "get") {
      parse_action_rest(word);
      return;
    } else if (word == "assert_return") {
      parse_action();
      while (!in_.at(TokenKind::RParen)) parse_result();
    } else if (word == "assert_trap") {
      // assert_trap takes either a module form or an action.
      if (in_.at_form("module")) {
        parse_module_form(QuoteCheck::Parse);
      } else {
        parse_action();
      }
      failure_text();
    } else if (word == "assert_exhaustion") {
      parse_action();
      failure_text();
    } else if (word == "assert_exception") {
      parse_action();
    } else if (word == "assert_malformed" || word == "assert_malformed_custom") {
      // Quoted text here is skipped, because these assertions expect it to fail; text modules are
      // still parsed.
      parse_module_form(QuoteCheck::Ignore);
      failure_text();
    } else if (word == "assert_invalid" || word == "assert_invalid_custom" ||
               word == "assert_unlinkable") {
      parse_module_form(QuoteCheck::Parse);
      failure_text();
    } else if (word == "script") {
      if (in_.at(TokenKind::Id)) in_.next();
      nested([&] { parse_commands(); });
    } else if (word == "input") {
      if (in_.at(TokenKind::Id)) in_.next();
      in_.name();
    } else if (word == "output") {
      if (in_.at(TokenKind::Id)) in_.next();
      if (in_.at(TokenKind::String)) in_.name();
    } else if (word == "thread") {
      in_.expect(TokenKind::Id);
      while (in_.at_form("shared")) {
        // Consumes "(" and "shared", then "(module $id" and both closing parens.
        in_.next();
        in_.next();
        in_.expect_form("module");
        in_.expect(TokenKind::Id);
        in_.expect(TokenKind::RParen);
        in_.expect(TokenKind::RParen);
      }
      nested([&] { parse_commands(); });
    } else if (word == "wait") {
      in_.expect(TokenKind::Id);
    } else {
      in_.unexpected(keyword);
    }
    in_.expect(TokenKind::RParen);
  }

  template <class Body>
  void nested(Body body) {
    // Fails at the next token when 64 levels are already open.
    if (depth_ >= MAX_SCRIPT_NESTING) in_.fail(in_.peek().offset, "nesting too deep");
    ++depth_;
    body();
    --depth_;
  }

  void failure_text() { in_.name(); }

  // "(module ...)" inside an assertion.
  void parse_module_form(QuoteCheck check) {
    in_.expect_form("module");
    parse_module_rest(check, false);
  }

  // After "(module": the text, binary or quoted forms, "definition", and at
  // the top level "instance".
  void parse_module_rest(QuoteCheck check, bool top_level) {
    // "(module instance ...)" is accepted only at the top level, with up to two identifiers.
    if (top_level && in_.at_keyword("instance")) {
      in_.next();
      if (in_.at(TokenKind::Id)) in_.next();
      if (in_.at(TokenKind::Id)) in_.next();
      in_.expect(TokenKind::RParen);
      return;
    }
    if (in_.at_keyword("definition")) in_.next();
    if (in_.at(TokenKind::Id)) in_.next();
    if (in_.at_keyword("binary")) {
      in_.next();
      while (in_.at(TokenKind::String)) in_.next();
      in_.expect(TokenKind::RParen);
      return;
    }
    if (in_.at_keyword("quote")) {
      const Token quote = in_.next();
      std::vector<Token> strings;
      while (in_.at(TokenKind::String)) strings.push_back(in_.next());
      in_.expect(TokenKind::RParen);
      if (check == QuoteCheck::Parse) parse_quoted(quote, strings);
      return;
    }
    // The name annotation is read before the fields, on the same cursor.
    ModuleParser module(in_);
    module.parse_name_annotation("module");
    module.parse_fields_and_finish();
    in_.expect(TokenKind::RParen);
  }

  // Parses the text the strings spell as a module; an error in it is
  // reported where its byte stands in the strings.
  void parse_quoted(const Token& quote, const std::vector<Token>& strings) {
    std::string text;
    std::vector<std::size_t> starts;
    for (const Token& token : strings) {
      // starts[k] holds the offset in the decoded text where string k begins.
      starts.push_back(text.size());
      text += decode_string(in_.text_of(token));
    }
    std::optional<WastError> error;
    auto buffer = make_parse_buffer(text);
    if (auto* failed = std::get_if<WastError>(&buffer)) {
      error = std::move(*failed);
    } else {
      error = parse_module(std::get<ParseBuffer>(buffer));
    }
    if (!error) return;
    // With no strings, the error is reported at the "quote" keyword.
    std::size_t offset = quote.offset;
    if (!strings.empty()) {
      // upper_bound finds the first string starting after the error, and the one before it
      // contains the error. With starts {0, 4} and an error at 5, at is 2 and k is 1, at local
      // offset 1; string_source_offset maps that offset back into the raw token.
      const std::size_t at = std::upper_bound(starts.begin(), starts.end(), error->offset) - starts.begin();
      const std::size_t k = at == 0 ? 0 : at - 1;
      const Token& token = strings[k];
      const std::string_view raw = in_.text_of(token);
      offset = token.offset + string_source_offset(raw, error->offset - starts[k]);
    }
    in_.fail(offset, std::move(error->message));
  }

  void parse_action() {
    in_.expect(TokenKind::LParen);
    const Token keyword = in_.peek();
    // An action must be "(invoke" or "(get".
    if (!in_.at_keyword("invoke") && !in_.at_keyword("get")) in_.unexpected(keyword);
    in_.next();
    parse_action_rest(in_.text_of(keyword));
  }

  // After "(invoke" or "(get".
  void parse_action_rest(std::string_view word) {
    // Optional module identifier, then the export name; only invoke takes argument values.
    if (in_.at(TokenKind::Id)) in_.next();
    in_.name();
    if (word == "invoke") {
      while (!in_.at(TokenKind::RParen)) parse_value(false);
    }
    in_.expect(TokenKind::RParen);
  }

  void parse_result() {
    // "(either ...)" needs at least one pattern, and any of them may match.
    if (in_.at_form("either")) {
      in_.next();
      in_.next();
      parse_value(true);
      while (!in_.at(TokenKind::RParen)) parse_value(true);
      in_.expect(TokenKind::RParen);
      return;
    }
    parse_value(true);
  }

  bool at_nan_pattern() { return in_.at_keyword("nan:canonical") || in_.at_keyword("nan:arithmetic"); }

  // An argument constant, or with `pattern` a result pattern.
  void parse_value(bool pattern) {
    in_.expect(TokenKind::LParen);
    const Token keyword = in_.peek();
    if (keyword.kind != TokenKind::Keyword) in_.unexpected(keyword);
    const std::string_view word = in_.text_of(keyword);
    in_.next();
    if (word == "i32.const" || word == "i64.const") {
      // word[1] tells "i32"/"f32" apart from "i64"/"f64".
      in_.int_literal(word[1] == '3' ? 32 : 64);
    } else if (word == "f32.const" || word == "f64.const") {
      if (pattern && at_nan_pattern()) {
        in_.next();
      } else {
        in_.float_literal(word[1] == '3' ? 32 : 64);
      }
    } else if (word == "v128.const") {
      parse_v128_lanes(in_, pattern);
    } else if (word == "ref.null") {
      // In result patterns, ref.null and ref.extern may omit their immediate; ref.host always
      // needs one.
      if (!pattern || !in_.at(TokenKind::RParen)) heap_type();
    } else if (word == "ref.extern" || word == "ref.host") {
      if (!pattern || word == "ref.host" || !in_.at(TokenKind::RParen)) in_.u32();
    } else if (pattern && word == "ref.func") {
      // The remaining ref forms are allowed only as patterns, and ref.func takes an optional
      // index.
      if (in_.at_index()) in_.next();
    } else if (pattern && (word == "ref" || word == "ref.struct" || word == "ref.array" ||
                           word == "ref.i31" || word == "ref.eq" || word == "ref.any" ||
                           word == "ref.exn")) {
      // No immediates.
    } else {
      in_.unexpected(keyword);
    }
    in_.expect(TokenKind::RParen);
  }

  void heap_type() {
    const Token& token = in_.peek();
    if (token.kind == TokenKind::Keyword &&
        std::find(std::begin(ABSTRACT_HEAP_TYPES), std::end(ABSTRACT_HEAP_TYPES), in_.text_of(token)) !=
            std::end(ABSTRACT_HEAP_TYPES)) {
      in_.next();
      return;
    }
    if (!in_.at_index()) in_.unexpected(token);
    in_.next();
  }

  Cursor& in_;
  std::size_t depth_ = 0;
};

std::optional<WastError> parse_script(const ParseBuffer& buffer) {
  return run_parse(buffer.text, [](Cursor& cursor) { ScriptParser(cursor).parse_text(); });
}

}  // namespace quarnel::wast
