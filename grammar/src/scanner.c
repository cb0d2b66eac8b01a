/*
 * External scanner of the WAT grammar: nested block comments "(; ... ;)" and
 * annotations "(@ ... )", which the generated lexer cannot recognise.
 *
 * The scanner keeps no state. It is asked before the generated lexer at
 * every token position where one of its tokens is valid; when it declines,
 * the lexer reads the same text again from the start of the token.
 */

#include <stdbool.h>
#include <stdint.h>
#include <tree_sitter/parser.h>

/* The order of the grammar's `externals`, which is the order of the valid flags. */
enum ExternalToken {
  COMMENT_BLOCK,
  COMMENT_BLOCK_ANNOT,
  ANNOTATION,
};

/* Narrower than the lexer's white space: form feed, vertical tab, U+00A0,
 * U+200B and U+2060 stop the scanner. */
static bool is_scanner_space(int32_t c) {
  return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == 0xFEFF;
}

static void consume(TSLexer *lexer) { lexer->advance(lexer, false); }

static bool at_end(TSLexer *lexer) { return lexer->eof(lexer); }

/* Consumes the rest of a block comment whose opening "(;" has been read.
 * Returns false when the input ends before the comment closes. */
static bool skip_block_comment_body(TSLexer *lexer) {
  unsigned depth = 1;
  while (depth > 0) {
    if (at_end(lexer)) return false;
    if (lexer->lookahead == '(') {
      consume(lexer);
      if (lexer->lookahead == ';') {
        consume(lexer);
        depth++;
      }
    } else if (lexer->lookahead == ';') {
      consume(lexer);
      if (lexer->lookahead == ')') {
        consume(lexer);
        depth--;
      }
    } else {
      consume(lexer);
    }
  }
  return true;
}

/* Reads an annotation body; the lookahead is the character after its "(".
 * Returns true once the ")" that balances the opening "(" is consumed. */
static bool scan_annotation(TSLexer *lexer) {
  if (lexer->lookahead != '@') return false;
  consume(lexer);
  unsigned depth = 1;
  for (;;) {
    if (at_end(lexer)) return false;
    int32_t c = lexer->lookahead;
    if (c == '"') {
      consume(lexer);
      while (!at_end(lexer) && lexer->lookahead != '"') {
        if (lexer->lookahead == '\\') {
          consume(lexer);
          if (at_end(lexer)) break;
        }
        consume(lexer);
      }
      if (!at_end(lexer)) consume(lexer);
    } else if (c == '(') {
      consume(lexer);
      if (lexer->lookahead == ';') {
        consume(lexer);
        /* An unterminated nested comment runs to the end of input, where
         * the loop above gives up. */
        skip_block_comment_body(lexer);
      } else {
        depth++;
      }
    } else if (c == ')') {
      consume(lexer);
      if (--depth == 0) return true;
    } else if (c == ';') {
      consume(lexer);
      if (lexer->lookahead == ';') {
        while (!at_end(lexer) && lexer->lookahead != '\n' && lexer->lookahead != '\r') consume(lexer);
      }
    } else {
      consume(lexer);
    }
  }
}

static bool scan_external_token(void *payload, TSLexer *lexer, const bool *valid) {
  (void)payload;
  if (!valid[COMMENT_BLOCK] && !valid[COMMENT_BLOCK_ANNOT] && !valid[ANNOTATION]) {
    return false;
  }
  while (is_scanner_space(lexer->lookahead)) lexer->advance(lexer, true);
  if (lexer->lookahead != '(') return false;

  lexer->mark_end(lexer);
  consume(lexer);

  if (lexer->lookahead == '@') {
    if (!valid[ANNOTATION]) return false;
    if (!scan_annotation(lexer)) return false;
    lexer->mark_end(lexer);
    lexer->result_symbol = ANNOTATION;
    return true;
  }

  if (lexer->lookahead == ';') {
    if (!valid[COMMENT_BLOCK] && !valid[COMMENT_BLOCK_ANNOT]) return false;
    consume(lexer);
    if (!skip_block_comment_body(lexer)) return false;
    lexer->mark_end(lexer);
    /* Only the error-recovery state admits comment_block_annot. */
    lexer->result_symbol = valid[COMMENT_BLOCK_ANNOT] ? COMMENT_BLOCK_ANNOT : COMMENT_BLOCK;
    return true;
  }

  return false;
}

static void *scanner_create(void) { return NULL; }

static void scanner_destroy(void *payload) { (void)payload; }

static unsigned scanner_serialize(void *payload, char *buffer) {
  (void)payload;
  (void)buffer;
  return 0;
}

static void scanner_deserialize(void *payload, const char *buffer, unsigned length) {
  (void)payload;
  (void)buffer;
  (void)length;
}

/* The entry points the generated language record installs. */

void *tree_sitter_wat_external_scanner_create(void) { return scanner_create(); }

void tree_sitter_wat_external_scanner_destroy(void *payload) { scanner_destroy(payload); }

bool tree_sitter_wat_external_scanner_scan(void *payload, TSLexer *lexer, const bool *valid) {
  return scan_external_token(payload, lexer, valid);
}

unsigned tree_sitter_wat_external_scanner_serialize(void *payload, char *buffer) {
  return scanner_serialize(payload, buffer);
}

void tree_sitter_wat_external_scanner_deserialize(void *payload, const char *buffer,
                                                  unsigned length) {
  scanner_deserialize(payload, buffer, length);
}
