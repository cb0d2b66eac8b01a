// The standard annotations: "@custom", "@producers" and "@dylink.0" among a
// module's fields, "@name" after a definition's identifier, and
// "@metadata.code.branch_hint" before an instruction.
#include "wast/module_parser.h"
#include "wast/utf8.h"

namespace quarnel::wast {

namespace {

// Keywords accepted after "before" or "after" in a @custom placement.
constexpr std::string_view SECTION_KINDS[] = {"type",  "import", "func", "table", "memory",
                                              "global", "export", "start", "elem",  "code",
                                              "data",  "datacount", "tag", "first", "last"};

bool is_section_kind(std::string_view word) {
  for (std::string_view kind : SECTION_KINDS) {
    if (kind == word) return true;
  }
  return false;
}

}  // namespace

// Handles an annotation met among a module's fields; each parser below consumes the annotation
// token itself. A branch hint gets its own message here, while @name and any other kind fail as
// misplaced through unexpected.
void ModuleParser::parse_module_annotation() {
  const Token token = in_.peek();
  switch (token.annotation) {
    case AnnotationKind::Custom:
      parse_custom_annotation();
      return;
    case AnnotationKind::Producers:
      parse_producers_annotation();
      return;
    case AnnotationKind::Dylink0:
      parse_dylink_annotation();
      return;
    case AnnotationKind::BranchHint:
      // fail throws, so this case never reaches default.
      in_.fail(token.offset, "@metadata.code.branch_hint annotation: not in a function");
    default:
      in_.unexpected(token);
  }
}

// Reads the rest of (@custom "name" (before|after kind)? "data"*). An escaped name is decoded and
// must be UTF-8; an unescaped one relies on the lexer's check. Each failure is reported at the
// token now ahead.
void ModuleParser::parse_custom_annotation() {
  const auto fail = [&](const char* message) {
    in_.fail(in_.peek().offset, std::string("@custom annotation: ") + message);
  };
  in_.next();
  const Token name = in_.peek();
  if (name.kind != TokenKind::String) fail("missing section name");
  if (name.escaped && !is_valid_utf8(decode_string(in_.text_of(name)))) fail("malformed UTF-8 encoding");
  in_.next();
  if (in_.at(TokenKind::LParen)) {
    in_.next();
    if (!in_.at_keyword("before") && !in_.at_keyword("after")) fail("malformed placement");
    in_.next();
    if (!in_.at(TokenKind::Keyword) || !is_section_kind(in_.text_of(in_.peek()))) {
      fail("malformed section kind");
    }
    in_.next();
    if (!in_.at(TokenKind::RParen)) fail("unexpected token");
    in_.next();
  }
  while (in_.at(TokenKind::String)) in_.next();
  // The data strings are skipped unchecked; anything but ")" after them fails.
  if (!in_.at(TokenKind::RParen)) fail("unexpected token");
  in_.next();
}

// Reads fields (language|processed-by|sdk "name" "version") until the closing ")". expect runs
// before name(), so a wrong token gets this annotation's message, while name() still rejects an
// escaped string that is not UTF-8.
void ModuleParser::parse_producers_annotation() {
  const auto expect = [&](bool ok) {
    if (!ok) in_.fail(in_.peek().offset, "@producers annotation: unexpected token");
  };
  in_.next();
  while (in_.at(TokenKind::LParen)) {
    in_.next();
    expect(in_.at_keyword("language") || in_.at_keyword("processed-by") || in_.at_keyword("sdk"));
    in_.next();
    for (int i = 0; i < 2; ++i) {
      expect(in_.at(TokenKind::String));
      in_.name();
    }
    expect(in_.at(TokenKind::RParen));
    in_.next();
  }
  expect(in_.at(TokenKind::RParen));
  in_.next();
}

// Reads the subsections of (@dylink.0 ...). mem-info holds (memory n n) or (table n n) entries
// checked as u32, and needed holds any number of names. export-info holds one name and import-info
// two, each followed by any run of keyword or natural flags. Any other subsection keyword fails.
void ModuleParser::parse_dylink_annotation() {
  const auto expect = [&](bool ok) {
    if (!ok) in_.fail(in_.peek().offset, "@dylink.0 annotation: unexpected token");
  };
  const auto flags = [&] {
    while (in_.at(TokenKind::Keyword) || in_.at(TokenKind::Nat)) in_.next();
  };
  in_.next();
  while (in_.at(TokenKind::LParen)) {
    in_.next();
    if (in_.at_keyword("mem-info")) {
      in_.next();
      while (in_.at(TokenKind::LParen)) {
        in_.next();
        expect(in_.at_keyword("memory") || in_.at_keyword("table"));
        in_.next();
        for (int i = 0; i < 2; ++i) {
          expect(in_.at(TokenKind::Nat));
          in_.u32();
        }
        expect(in_.at(TokenKind::RParen));
        in_.next();
      }
    } else if (in_.at_keyword("needed")) {
      in_.next();
      while (in_.at(TokenKind::String)) in_.name();
    } else if (in_.at_keyword("export-info")) {
      in_.next();
      expect(in_.at(TokenKind::String));
      in_.name();
      flags();
    } else if (in_.at_keyword("import-info")) {
      in_.next();
      for (int i = 0; i < 2; ++i) {
        expect(in_.at(TokenKind::String));
        in_.name();
      }
      flags();
    } else {
      expect(false);
    }
    expect(in_.at(TokenKind::RParen));
    in_.next();
  }
  expect(in_.at(TokenKind::RParen));
  in_.next();
}

// Reads an optional (@name "text") right after a definition's identifier and returns at once when
// none is ahead. A second one straight after fails, with `what` ending the message "multiple ...".
void ModuleParser::parse_name_annotation(const char* what) {
  if (!in_.at(TokenKind::Annotation) || in_.peek().annotation != AnnotationKind::Name) return;
  in_.next();
  const Token name = in_.peek();
  if (name.kind != TokenKind::String) in_.fail(name.offset, "@name annotation: unexpected token");
  if (name.escaped && !is_valid_utf8(decode_string(in_.text_of(name)))) {
    in_.fail(name.offset, "@name annotation: malformed UTF-8 encoding");
  }
  in_.next();
  if (!in_.at(TokenKind::RParen)) in_.fail(in_.peek().offset, "@name annotation: unexpected token");
  in_.next();
  if (in_.at(TokenKind::Annotation) && in_.peek().annotation == AnnotationKind::Name) {
    in_.fail(in_.peek().offset, std::string("@name annotation: multiple ") + what);
  }
}

// Consumes the annotation token that must be ahead, then exactly one string, whose content is not
// checked here, then the closing ")".
void ModuleParser::parse_branch_hint() {
  in_.next();
  if (!in_.at(TokenKind::String)) {
    in_.fail(in_.peek().offset, "@metadata.code.branch_hint annotation: unexpected token");
  }
  in_.next();
  if (!in_.at(TokenKind::RParen)) {
    in_.fail(in_.peek().offset, "@metadata.code.branch_hint annotation: unexpected token");
  }
  in_.next();
}

}  // namespace quarnel::wast
