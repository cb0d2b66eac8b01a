/*
 * Parses a string under a deadline. The input callback hands the runtime the rest of the string
 * from any byte offset. The progress callback compares the steady clock with a deadline stored in
 * the caller's frame. A cancelled parse returns null and resets the parser, so the next parse
 * starts fresh.
 */
#include "timed_parse.h"

#include <chrono>
#include <cstdint>

namespace {

using Clock = std::chrono::steady_clock;

const char *read_text(void *payload, uint32_t byte_index, TSPoint, uint32_t *bytes_read) {
  const std::string &text = *static_cast<const std::string *>(payload);
  // Returning zero bytes marks the end of input.
  if (byte_index >= text.size()) {
    *bytes_read = 0;
    return "";
  }
  *bytes_read = static_cast<uint32_t>(text.size() - byte_index);
  return text.data() + byte_index;
}

// Asked by the runtime every so often during a parse: true cancels it.
bool past_deadline(TSParseState *state) { return Clock::now() >= *static_cast<const Clock::time_point *>(state->payload); }

}  // namespace

TSTree *parse_within(TSParser *parser, const std::string &text, const TSTree *old, unsigned seconds) {
  Clock::time_point deadline = Clock::now() + std::chrono::seconds(seconds);
  TSInput input{const_cast<std::string *>(&text), read_text, TSInputEncodingUTF8, nullptr};
  TSTree *tree = ts_parser_parse_with_options(parser, old, input, TSParseOptions{&deadline, past_deadline});
  if (!tree) ts_parser_reset(parser);
  return tree;
}
