/*
 * Drives each record's lex function by hand over a byte buffer, through a ProbeLexer that supplies
 * the TSLexer callbacks, and compares the two outcomes. run_lexer sets up the lexer at an offset,
 * decodes the first character and calls the lex function. A setjmp/longjmp pair turns endless
 * advancing at end of input into a "hung" result instead of a hang. probe_lexers first checks that
 * every lex state of ours stops on the short inputs from token_probes. It then groups paired parse
 * states by their lex-state pair and runs both lexers on each probe, comparing symbols through the
 * map_symbols correspondence.
 */
#include "lexer_probe.h"

#include "table_access.h"
#include "tree_compare.h"

#include <csetjmp>
#include <map>
#include <set>

namespace {

// A TSLexer over a byte buffer with the runtime's conventions: lookahead 0
// and eof() at the end, skipped characters move the token start, mark_end
// records the token end.
struct ProbeLexer {
  // Must stay the first member: the callbacks receive a TSLexer pointer and cast it back to
  // ProbeLexer.
  TSLexer base;
  const std::string *text;
  // position is the byte offset of the current lookahead, and lookahead_size is its encoded length
  // (0 at end of input). token_start moves on skipped characters and token_end is set by mark_end.
  // All three start at the probe offset, so a token that is never marked ends where it began.
  uint32_t position, lookahead_size, token_start, token_end;
  // Counts advance calls made while already at end of input.
  uint32_t eof_advances;
  // Jump target owned by run_lexer; probe_advance jumps to it once eof_advances passes the limit.
  std::jmp_buf *escape;
};

// Number of advances past end of input after which a lex function is taken to loop.
constexpr uint32_t MAX_EOF_ADVANCES = 1000;

// Decodes one UTF-8 character at position into lookahead and lookahead_size. Malformed bytes give
// lookahead -1 over one byte, so an advance always moves by at least one byte. Example: bytes C3
// A9 give len 2 and cp 0x03, then (0x03 << 6) | 0x29 = 0xE9 with size 2.
void decode(ProbeLexer *l) {
  const std::string &t = *l->text;
  // At or past the end, lookahead is 0 and the size is 0, so a further advance does not move.
  if (l->position >= t.size()) {
    l->base.lookahead = 0;
    l->lookahead_size = 0;
    return;
  }
  const unsigned char *p = reinterpret_cast<const unsigned char *>(t.data()) + l->position;
  size_t room = t.size() - l->position;
  unsigned char c = p[0];
  int32_t cp = -1;
  uint32_t len = 1;
  if (c < 0x80) cp = c;
  else if ((c & 0xe0) == 0xc0) len = 2, cp = c & 0x1f;
  else if ((c & 0xf0) == 0xe0) len = 3, cp = c & 0x0f;
  else if ((c & 0xf8) == 0xf0) len = 4, cp = c & 0x07;
  else len = 1;
  if (len > 1) {
    // A sequence cut off by the end of the buffer, or broken by a byte that is not 10xxxxxx, falls
    // back to -1 over one byte.
    if (len > room) { cp = -1; len = 1; }
    else for (uint32_t i = 1; i < len; i++) {
      if ((p[i] & 0xc0) != 0x80) { cp = -1; len = 1; break; }
      cp = (cp << 6) | (p[i] & 0x3f);
    }
  }
  l->base.lookahead = cp;
  l->lookahead_size = len;
}

void probe_advance(TSLexer *base, bool skip) {
  auto *l = reinterpret_cast<ProbeLexer *>(base);
  // With size 0 an advance cannot leave end of input, so a lex function that keeps advancing there
  // would never return. After 1000 such calls control jumps back to run_lexer.
  if (l->lookahead_size == 0 && ++l->eof_advances > MAX_EOF_ADVANCES) std::longjmp(*l->escape, 1);
  l->position += l->lookahead_size;
  // A skipped character moves token_start past itself, so the reported start lies after any
  // separators.
  if (skip) l->token_start = l->position;
  decode(l);
}

void probe_mark_end(TSLexer *base) {
  auto *l = reinterpret_cast<ProbeLexer *>(base);
  l->token_end = l->position;
}

// Counts back to the previous newline, adding one for each byte that is not a UTF-8 continuation
// byte. Example: in "x\n" followed by the two bytes of é and then "a", position 4 gives column 1.
uint32_t probe_get_column(TSLexer *base) {
  auto *l = reinterpret_cast<ProbeLexer *>(base);
  uint32_t column = 0;
  for (uint32_t i = l->position; i > 0 && (*l->text)[i - 1] != '\n'; i--)
    column += ((*l->text)[i - 1] & 0xc0) != 0x80;
  return column;
}

bool probe_at_range_start(const TSLexer *base) {
  return reinterpret_cast<const ProbeLexer *>(base)->position == 0;
}

bool probe_eof(const TSLexer *base) {
  auto *l = reinterpret_cast<const ProbeLexer *>(base);
  return l->position >= l->text->size();
}

// hung means the end-of-input limit was hit, and found is the lex function's return value. symbol,
// start and end are used only when found is set.
struct LexResult {
  bool hung = false, found = false;
  uint16_t symbol = 0;
  uint32_t start = 0, end = 0;
};

// The jump buffer lives in this frame, so the longjmp can only land while fn is running below it.
LexResult run_lexer(bool (*fn)(TSLexer *, TSStateId), uint16_t state, const std::string &text, uint32_t offset) {
  std::jmp_buf escape;
  ProbeLexer l{};
  l.base.advance = probe_advance;
  l.base.mark_end = probe_mark_end;
  l.base.get_column = probe_get_column;
  l.base.is_at_included_range_start = probe_at_range_start;
  l.base.eof = probe_eof;
  l.text = &text;
  l.position = l.token_start = l.token_end = offset;
  l.escape = &escape;
  // The lex function expects a lookahead already in place when it is called.
  decode(&l);
  LexResult r;
  // This is non-zero only on the jump back from probe_advance; the partial token is then
  // discarded.
  if (setjmp(escape)) {
    r.hung = true;
    return r;
  }
  r.found = fn(&l.base, state);
  r.symbol = l.base.result_symbol;
  r.start = l.token_start;
  r.end = l.token_end;
  return r;
}

// Same outcome, with the token compared through the symbol correspondence.
bool same_result(const LexResult &a, const LexResult &b, const std::vector<int> &to_ours) {
  // The hung and found flags must match. Tokens are compared only when found, with the shipped
  // symbol translated to ours; a shipped id outside the map counts as a difference.
  return a.hung == b.hung && a.found == b.found &&
         (!a.found || (a.symbol < to_ours.size() && to_ours[a.symbol] == b.symbol && a.start == b.start && a.end == b.end));
}

std::string result_text(const TSLanguage *lang, const LexResult &r) {
  if (r.hung) return "does not terminate at end of input";
  if (!r.found) return "no token";
  return symbol_label(lang, r.symbol) + " [" + std::to_string(r.start) + "," + std::to_string(r.end) + ")";
}

}  // namespace

// Skips symbol 0 and takes only visible, unnamed tokens that have a name. For each it adds every
// non-empty prefix and the literal followed by a space, a letter or a newline. The set removes
// duplicates and contributes the empty input, which is at end of input from the start.
void token_probes(const TSLanguage *l, std::vector<std::string> &storage) {
  std::set<std::string> seen{""};
  for (uint32_t s = 1; s < l->token_count; s++) {
    const TSSymbolMetadata &m = l->symbol_metadata[s];
    if (!m.visible || m.named || !l->symbol_names[s]) continue;
    std::string t = l->symbol_names[s];
    for (size_t n = 1; n <= t.size(); n++) seen.insert(t.substr(0, n));
    seen.insert(t + " ");
    seen.insert(t + "a");
    seen.insert(t + "\n");
  }
  storage.assign(seen.begin(), seen.end());
}

int probe_lexers(const TSLanguage *s, const TSLanguage *o, const AutomatonWalk &walk,
                  const std::vector<LexProbe> &probes, Tally &tally, int max_listed) {
  // Maps shipped symbol ids to ours for same_result.
  std::vector<int> to_ours = map_symbols(s, o);
  // Lex-state pairs, with the parse-state pairs that use them.
  std::map<std::pair<uint16_t, uint16_t>, std::vector<int>> lex_pairs;
  // Several parse-state pairs may share one lex-state pair. Each lex pair runs once per probe, and
  // it keeps the indices of its parse-state pairs so token validity can be judged.
  for (size_t i = 0; i < walk.pairs.size(); i++) {
    uint16_t ls = s->lex_modes[walk.pairs[i].shipped].lex_state, lo = o->lex_modes[walk.pairs[i].ours].lex_state;
    // A state that does no lexing on either side offers nothing to compare.
    if (ls == NO_LEX_STATE || lo == NO_LEX_STATE) continue;
    lex_pairs[{ls, lo}].push_back(static_cast<int>(i));
  }

  // Every lex state of ours must stop at end of input.
  std::set<uint16_t> ours_states;
  for (uint32_t st = 0; st < o->state_count; st++)
    if (o->lex_modes[st].lex_state != NO_LEX_STATE) ours_states.insert(o->lex_modes[st].lex_state);
  std::vector<std::string> endings;
  token_probes(o, endings);
  int hangs = 0;
  // Stops at the first hanging input for each state, so hangs counts states, not inputs.
  for (uint16_t ls : ours_states)
    for (const auto &e : endings) {
      LexResult r = run_lexer(o->lex_fn, ls, e, 0);
      if (r.hung) {
        if (hangs++ < max_listed) report_note("ours lex state " + std::to_string(ls) + " does not terminate at end of input \"" + excerpt(e, 0, static_cast<uint32_t>(e.size())) + "\"");
        break;
      }
    }
  // The keyword lexer always runs in state 0 and adds at most one hang.
  if (o->keyword_lex_fn)
    for (const auto &e : endings)
      if (run_lexer(o->keyword_lex_fn, 0, e, 0).hung) {
        hangs++;
        report_note("ours keyword lexer does not terminate at end of input \"" + excerpt(e, 0, static_cast<uint32_t>(e.size())) + "\"");
        break;
      }
  if (hangs) report_fail(tally, std::to_string(hangs) + " lex states of ours loop at end of input (missing end-of-input guard)");

  // True when sym has a non-zero table cell in any parse state on the chosen side that uses this
  // lex pair.
  auto valid = [&](const TSLanguage *lang, const std::vector<int> &uses, bool shipped_side, uint16_t sym) {
    for (int i : uses)
      if (table_cell(lang, shipped_side ? walk.pairs[i].shipped : walk.pairs[i].ours, sym)) return true;
    return false;
  };
  long significant = 0, insignificant = 0, runs = 0;
  for (const auto &[key, uses] : lex_pairs) {
    for (const auto &p : probes) {
      LexResult a = run_lexer(s->lex_fn, key.first, *p.text, p.offset);
      LexResult b = run_lexer(o->lex_fn, key.second, *p.text, p.offset);
      runs++;
      if (same_result(a, b, to_ours)) continue;
      // A difference matters if ours hung, or if either returned token is valid in the paired
      // parse states. Otherwise it is only tallied. The bounds checks keep table_cell within each
      // record's symbol range.
      bool matters = b.hung || (a.found && a.symbol < s->symbol_count && valid(s, uses, true, a.symbol)) ||
                     (b.found && b.symbol < o->symbol_count && valid(o, uses, false, b.symbol));
      if (!matters) { insignificant++; continue; }
      if (significant++ < max_listed) {
        // Only the first parse-state pair using this lex pair is named.
        const StatePair &sp = walk.pairs[uses.front()];
        // The excerpt runs 8 bytes past the farther token end.
        uint32_t end = std::max(a.end, b.end) + 8;
        report_note("lex state " + std::to_string(key.first) + "/" + std::to_string(key.second) + " (shipped/ours; parse states " +
                    std::to_string(sp.shipped) + "/" + std::to_string(sp.ours) + ") on \"" + excerpt(*p.text, p.offset, end, 60) +
                    "\" at " + std::to_string(p.offset) + ": shipped " + result_text(s, a) + " | ours " + result_text(o, b));
      }
    }
  }
  // Keyword lexers are compared only when both records have one, and every difference there counts
  // as significant.
  if (o->keyword_lex_fn && s->keyword_lex_fn) {
    for (const auto &p : probes) {
      LexResult a = run_lexer(s->keyword_lex_fn, 0, *p.text, p.offset);
      LexResult b = run_lexer(o->keyword_lex_fn, 0, *p.text, p.offset);
      runs++;
      if (same_result(a, b, to_ours)) continue;
      if (significant++ < max_listed)
        report_note("keyword lexer on \"" + excerpt(*p.text, p.offset, p.offset + 24) + "\": shipped " + result_text(s, a) + " | ours " + result_text(o, b));
    }
  }
  report_note(std::to_string(lex_pairs.size()) + " lex-state pairs, " + std::to_string(runs) + " probe runs: " +
              std::to_string(significant) + " differences on tokens valid in the paired states, " + std::to_string(insignificant) +
              " on tokens valid in neither");
  // Lexer differences only warn; hangs, reported above, are what fail.
  if (significant) report_warn(tally, "lexers differ on " + std::to_string(significant) + " probes (first listed above)");
  return hangs;
}
