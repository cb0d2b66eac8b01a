// Parses each command-line argument with the generated language and prints
// the S-expression of its tree, one line per input.
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <tree_sitter/api.h>

const TSLanguage *LANGUAGE_FUNCTION(void);

int main(int argc, char **argv) {
  TSParser *parser = ts_parser_new();
  if (!ts_parser_set_language(parser, LANGUAGE_FUNCTION())) {
    fprintf(stderr, "language rejected by the runtime\n");
    return 2;
  }
  for (int i = 1; i < argc; i++) {
    TSTree *tree = ts_parser_parse_string(parser, NULL, argv[i], (uint32_t)strlen(argv[i]));
    char *text = ts_node_string(ts_tree_root_node(tree));
    printf("%s\n", text);
    free(text);
    ts_tree_delete(tree);
  }
  ts_parser_delete(parser);
  return 0;
}
