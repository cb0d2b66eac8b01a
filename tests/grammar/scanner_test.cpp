// The external scanner driven directly through a stand-in lexer, so that the
// valid flags and token extents can be set and read exactly.

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include <tree_sitter/parser.h>

extern "C" bool tree_sitter_wat_external_scanner_scan(void* payload, TSLexer* lexer, const bool* valid);
extern "C" void* tree_sitter_wat_external_scanner_create(void);
extern "C" unsigned tree_sitter_wat_external_scanner_serialize(void* payload, char* buffer);

namespace {

enum Token : TSSymbol { COMMENT_BLOCK = 0, COMMENT_BLOCK_ANNOT = 1, ANNOTATION = 2 };

// A lexer over UTF-8 text that records where the token starts (after skipped
// characters) and where its end was marked.
struct StubLexer {
  TSLexer base;
  std::vector<int32_t> chars;
  size_t position = 0;
  size_t token_start = 0;
  size_t marked_end = 0;
  bool consumed_any = false;

  explicit StubLexer(const std::string& utf8) {
    for (size_t i = 0; i < utf8.size();) {
      unsigned char c = static_cast<unsigned char>(utf8[i]);
      int len = c < 0x80 ? 1 : c < 0xE0 ? 2 : c < 0xF0 ? 3 : 4;
      int32_t cp = len == 1 ? c : len == 2 ? (c & 0x1F) : len == 3 ? (c & 0x0F) : (c & 0x07);
      for (int k = 1; k < len; ++k) cp = (cp << 6) | (static_cast<unsigned char>(utf8[i + k]) & 0x3F);
      chars.push_back(cp);
      i += len;
    }
    base.advance = &advance;
    base.mark_end = &mark_end;
    base.get_column = nullptr;
    base.is_at_included_range_start = nullptr;
    base.eof = &eof;
    base.result_symbol = 0xFFFF;
    load();
  }

  void load() { base.lookahead = position < chars.size() ? chars[position] : 0; }

  static StubLexer* self(const TSLexer* lexer) {
    return reinterpret_cast<StubLexer*>(const_cast<TSLexer*>(lexer));
  }
  static void advance(TSLexer* lexer, bool skip) {
    StubLexer* s = self(lexer);
    if (s->position >= s->chars.size()) return;
    s->position++;
    if (skip && !s->consumed_any) s->token_start = s->position;
    if (!skip) s->consumed_any = true;
    s->load();
  }
  static void mark_end(TSLexer* lexer) { self(lexer)->marked_end = self(lexer)->position; }
  static bool eof(const TSLexer* lexer) { return self(lexer)->position >= self(lexer)->chars.size(); }
};

struct ScanResult {
  bool found;
  TSSymbol symbol;
  size_t start;  // in code points
  size_t end;
};

ScanResult scan(const std::string& text, bool comment, bool annot, bool annotation) {
  StubLexer lexer(text);
  bool valid[3] = {comment, annot, annotation};
  bool found = tree_sitter_wat_external_scanner_scan(nullptr, &lexer.base, valid);
  return {found, lexer.base.result_symbol, lexer.token_start, lexer.marked_end};
}

ScanResult scan_ordinary(const std::string& text) { return scan(text, true, false, true); }

TEST(Scanner, BlockCommentsNestAndCloseAtTheOutermostLevel) {
  struct Case {
    std::string text;
    size_t end;
  };
  const Case cases[] = {
      {"(; a (; b ;) c ;)", 17},
      {"(;;)", 4},
      {"(;) x ;) y", 8},     // ")" right after "(;" does not close it
      {"(; x ;) ;)", 7},     // the trailing ";)" is not part of the comment
      {"(; a ;;) b", 8},     // ";;)" closes: the second ";" is looked at again
      {"(; ((; x ;) ;) z", 14},  // "((;" opens a nested level
  };
  for (const Case& c : cases) {
    ScanResult r = scan_ordinary(c.text);
    EXPECT_TRUE(r.found) << c.text;
    EXPECT_EQ(r.symbol, COMMENT_BLOCK) << c.text;
    EXPECT_EQ(r.start, 0u) << c.text;
    EXPECT_EQ(r.end, c.end) << c.text;
  }
}

TEST(Scanner, UnterminatedFormsYieldNoToken) {
  for (const char* text : {"(; a (; b ;)", "(;", "(@a (b)", "(@a \"x)", "(@a (; ) ", "(", "(x", ""}) {
    EXPECT_FALSE(scan_ordinary(text).found) << text;
  }
}

TEST(Scanner, AnnotationsEndAtTheBalancingParenthesis) {
  struct Case {
    std::string text;
    size_t end;
  };
  const Case cases[] = {
      {"(@name)", 7},
      {"(@a \"x)\\\"y\" (b (c)) ;; )\n d) e)", 28},
      {"(@a (; ) ;) b) c)", 14},
      {"(@a ;x) y", 7},  // a single ";" starts nothing
  };
  for (const Case& c : cases) {
    ScanResult r = scan_ordinary(c.text);
    EXPECT_TRUE(r.found) << c.text;
    EXPECT_EQ(r.symbol, ANNOTATION) << c.text;
    EXPECT_EQ(r.end, c.end) << c.text;
  }
}

TEST(Scanner, ValidFlagsChooseTheToken) {
  // Error recovery: every flag is set and a block comment is reported as
  // comment_block_annot.
  ScanResult recovery = scan("(; x ;)", true, true, true);
  EXPECT_TRUE(recovery.found);
  EXPECT_EQ(recovery.symbol, COMMENT_BLOCK_ANNOT);
  ScanResult annotation = scan("(@x)", true, true, true);
  EXPECT_TRUE(annotation.found);
  EXPECT_EQ(annotation.symbol, ANNOTATION);

  EXPECT_FALSE(scan("(; x ;)", false, false, false).found);
  EXPECT_FALSE(scan("(@x)", true, false, false).found);
  EXPECT_FALSE(scan("(; x ;)", false, false, true).found);
}

TEST(Scanner, SkipsOnlyItsOwnWhiteSpace) {
  ScanResult r = scan_ordinary(" \t\r\n\xEF\xBB\xBF(; x ;)");
  EXPECT_TRUE(r.found);
  EXPECT_EQ(r.start, 5u);
  EXPECT_EQ(r.end, 12u);
  // Form feed, vertical tab, U+00A0, U+200B and U+2060 stop the scanner.
  for (const char* space : {"\f", "\v", "\xC2\xA0", "\xE2\x80\x8B", "\xE2\x81\xA0"}) {
    EXPECT_FALSE(scan_ordinary(std::string(" ") + space + "(; x ;)").found);
    EXPECT_FALSE(scan_ordinary(std::string(space) + "(@a)").found);
  }
}

TEST(Scanner, KeepsNoState) {
  char buffer[TREE_SITTER_SERIALIZATION_BUFFER_SIZE];
  EXPECT_EQ(tree_sitter_wat_external_scanner_create(), nullptr);
  EXPECT_EQ(tree_sitter_wat_external_scanner_serialize(nullptr, buffer), 0u);
}

}  // namespace
