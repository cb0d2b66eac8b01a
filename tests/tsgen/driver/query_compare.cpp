/*
 * Builds a query source from the grammar's query files plus one capture pattern per field of the
 * shipped record. It compiles that source against both records and compares, file by file, the
 * ordered capture lists they produce. A compile failure on the shipped side only produces a note;
 * a failure on our side alone counts as a failure. Each corpus file is parsed by both parsers
 * under a time limit. Files with identical capture lists are counted, only the first disagreeing
 * file is described, and any disagreement fails the stage.
 */
#include "query_compare.h"

#include "timed_parse.h"
#include "tree_compare.h"

#include <cstdio>

namespace {

const char *error_name(TSQueryError e) {
  switch (e) {
    case TSQueryErrorNone: return "none";
    case TSQueryErrorSyntax: return "syntax";
    case TSQueryErrorNodeType: return "node type";
    case TSQueryErrorField: return "field";
    case TSQueryErrorCapture: return "capture";
    case TSQueryErrorStructure: return "structure";
    case TSQueryErrorLanguage: return "language";
  }
  return "?";
}

// Each capture becomes one line made of the pattern index, capture name, node type and byte range,
// in cursor order. Two lists are therefore equal only when the same captures arrive in the same
// order.
std::vector<std::string> matches(const TSQuery *q, const TSTree *tree) {
  std::vector<std::string> out;
  TSQueryCursor *c = ts_query_cursor_new();
  ts_query_cursor_exec(c, q, ts_tree_root_node(tree));
  TSQueryMatch m;
  while (ts_query_cursor_next_match(c, &m)) {
    for (uint16_t i = 0; i < m.capture_count; i++) {
      uint32_t len = 0;
      const char *name = ts_query_capture_name_for_id(q, m.captures[i].index, &len);
      TSNode n = m.captures[i].node;
      out.push_back("pattern " + std::to_string(m.pattern_index) + " @" + std::string(name, len) + " " +
                    ts_node_type(n) + " [" + std::to_string(ts_node_start_byte(n)) + "," +
                    std::to_string(ts_node_end_byte(n)) + ")");
    }
  }
  ts_query_cursor_delete(c);
  return out;
}

}  // namespace

std::string oracle_query_source(const TSLanguage *shipped, const std::vector<std::string> &query_files) {
  std::string source;
  for (const auto &f : query_files) {
    std::string text;
    // Unreadable files are skipped without a note. Each readable one is followed by a newline, so
    // the next file's patterns start on a fresh line.
    if (read_file(f, text)) source += text + "\n";
  }
  // Field ids start at 1, so the loop includes field_count itself. For example, a field `body`
  // adds the pattern `(_ body: (_) @field)`.
  for (uint32_t i = 1; i <= ts_language_field_count(shipped); i++)
    source += std::string("(_ ") + ts_language_field_name_for_id(shipped, i) + ": (_) @field)\n";
  return source;
}

void compare_queries(const TSLanguage *s, const TSLanguage *o, TSParser *ps, TSParser *po, const std::string &source,
                     const std::vector<CorpusFile> &files, unsigned timeout_seconds, Tally &tally) {
  uint32_t offset_s = 0, offset_o = 0;
  TSQueryError error_s = TSQueryErrorNone, error_o = TSQueryErrorNone;
  // Both queries are compiled from the same bytes, so their pattern indices line up.
  TSQuery *qs = ts_query_new(s, source.data(), static_cast<uint32_t>(source.size()), &offset_s, &error_s);
  TSQuery *qo = ts_query_new(o, source.data(), static_cast<uint32_t>(source.size()), &offset_o, &error_o);
  if (!qs) {
    report_note(std::string("the query does not compile for the shipped record (") + error_name(error_s) + " error at " +
                std::to_string(offset_s) + "); stage skipped");
  } else if (!qo) {
    report_fail(tally, std::string("the query compiles for the shipped record but not for ours: ") + error_name(error_o) +
                           " error at byte " + std::to_string(offset_o) + ": \"" +
                           excerpt(source, offset_o, offset_o + 60) + "\"");
  } else {
    long agreed = 0, compared = 0, captures = 0;
    bool described = false;
    for (const auto &f : files) {
      std::string text;
      if (!read_file(f.path, text)) continue;
      TSTree *a = parse_within(ps, text, nullptr, timeout_seconds);
      TSTree *b = parse_within(po, text, nullptr, timeout_seconds);
      // A file counts as compared only when both parses finished in time. A timeout counts as
      // neither agreement nor failure in this stage.
      if (a && b) {
        compared++;
        auto ma = matches(qs, a), mb = matches(qo, b);
        captures += static_cast<long>(ma.size());
        if (ma == mb) agreed++;
        else if (!described) {
          described = true;
          size_t i = 0;
          while (i < ma.size() && i < mb.size() && ma[i] == mb[i]) i++;
          report_note("DIFF " + f.path + ": capture " + std::to_string(i) + ": shipped " +
                      (i < ma.size() ? ma[i] : "(none)") + " | ours " + (i < mb.size() ? mb[i] : "(none)"));
        }
      }
      if (a) ts_tree_delete(a);
      if (b) ts_tree_delete(b);
    }
    std::string line = "query matches: " + std::to_string(agreed) + "/" + std::to_string(compared) + " files agree (" +
                       std::to_string(ts_query_pattern_count(qs)) + " patterns, " + std::to_string(captures) +
                       " captures on the shipped side)";
    if (agreed != compared) report_fail(tally, line);
    else report_note(line);
  }
  // Either query is null here when its compilation failed.
  if (qs) ts_query_delete(qs);
  if (qo) ts_query_delete(qo);
}
