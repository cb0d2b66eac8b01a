/*
 * Records the runtime's parse log for one input, and finds the first line where two such logs
 * differ. parse_log installs a logger that keeps only parse-type messages in a local vector. It
 * then runs a time-limited parse and clears the logger before returning. describe_log_divergence
 * compares lines after normalised has blanked their state numbers. It prints up to ten earlier
 * lines as context and up to four lines from each log starting at the divergence.
 */
#include "parse_trace.h"

#include <cctype>

#include "timed_parse.h"

namespace {

void collect(void *payload, TSLogType type, const char *message) {
  if (type != TSLogTypeParse) return;
  static_cast<std::vector<std::string> *>(payload)->emplace_back(message);
}

// State numbers differ between equivalent tables: blank every number that
// follows `state:` or `state ` so that only symbols, sizes and actions remain.
std::string normalised(const std::string &line) {
  std::string out;
  for (size_t i = 0; i < line.size(); i++) {
    out += line[i];
    // This is checked after every appended character. For example, in `state 12, symbol` the
    // marker `state ` is followed by a digit, so both digits are skipped and one `#` is written,
    // giving `state #, symbol`.
    bool after_state = out.size() >= 6 && (out.compare(out.size() - 6, 6, "state:") == 0 || out.compare(out.size() - 6, 6, "state ") == 0);
    if (after_state && i + 1 < line.size() && std::isdigit(static_cast<unsigned char>(line[i + 1]))) {
      while (i + 1 < line.size() && std::isdigit(static_cast<unsigned char>(line[i + 1]))) i++;
      out += '#';
    }
  }
  return out;
}

}  // namespace

std::vector<std::string> parse_log(TSParser *parser, const std::string &text, unsigned timeout_seconds) {
  std::vector<std::string> lines;
  ts_parser_set_logger(parser, TSLogger{&lines, collect});
  TSTree *tree = parse_within(parser, text, nullptr, timeout_seconds);
  // The logger has to be cleared before returning, because its payload points at the local vector,
  // which ends with this call.
  ts_parser_set_logger(parser, TSLogger{nullptr, nullptr});
  if (tree) ts_tree_delete(tree);
  else lines.emplace_back("(parse did not finish)");
  return lines;
}

std::string describe_log_divergence(const std::vector<std::string> &a, const std::vector<std::string> &b,
                                    const std::string &indent) {
  size_t n = std::min(a.size(), b.size()), i = 0;
  while (i < n && normalised(a[i]) == normalised(b[i])) i++;
  if (i == a.size() && i == b.size())
    return indent + "parse logs agree step by step (" + std::to_string(a.size()) +
           " lines): the trees differ in node metadata only (aliases, fields, visibility, public symbols)\n";
  std::string out = indent + "parse logs diverge at line " + std::to_string(i + 1) + " (state numbers ignored):\n";
  // Context starts up to ten lines before the divergence. An earlier line that matched only after
  // normalising is shown with our raw line beside it.
  size_t from = i > 10 ? i - 10 : 0;
  for (size_t k = from; k < i; k++) out += indent + "    " + a[k] + (a[k] == b[k] ? "" : "   | ours: " + b[k]) + "\n";
  for (size_t k = i; k < i + 4; k++) {
    if (k < a.size()) out += indent + "  shipped> " + a[k] + "\n";
  }
  for (size_t k = i; k < i + 4; k++) {
    if (k < b.size()) out += indent + "  ours   > " + b[k] + "\n";
  }
  return out;
}
