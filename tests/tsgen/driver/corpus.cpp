/*
 * Chooses and perturbs input texts deterministically from a seed. Rng is a splitmix64 stream, and
 * mix_seed derives independent sub-seeds from one seed and one or two tags. list_corpus gathers
 * candidate files in a sorted, duplicate-free order, so sample_corpus can shuffle a stable list.
 * random_edit draws one edit against the current text, apply_edit performs it, and mutate_text
 * chains several of them, each drawn from the text the previous one produced.
 */
#include "corpus.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>

namespace fs = std::filesystem;

uint64_t Rng::next() {
  uint64_t z = (state += 0x9e3779b97f4a7c15ULL);
  z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9ULL;
  z = (z ^ (z >> 27)) * 0x94d049bb133111ebULL;
  return z ^ (z >> 31);
}

// Reduces next() modulo `bound`; a zero bound is not allowed.
uint64_t Rng::below(uint64_t bound) { return next() % bound; }

// below(100) yields 0..99, so a percent of 100 or more is always true and 0 is never true.
bool Rng::chance(unsigned percent) { return below(100) < percent; }

// Folds a and b into the seed, discards one output and returns the next.
uint64_t mix_seed(uint64_t seed, uint64_t a, uint64_t b) {
  Rng rng{seed ^ (a * 0x100000001b3ULL) ^ (b * 0xc2b2ae3d27d4eb4fULL)};
  rng.next();
  return rng.next();
}

// The name must be strictly longer than the extension, so a file whose whole name equals an
// extension does not match.
static bool has_extension(const std::string &name, const std::vector<std::string> &extensions) {
  for (const auto &ext : extensions)
    if (name.size() > ext.size() && name.compare(name.size() - ext.size(), ext.size(), ext) == 0)
      return true;
  return false;
}

std::vector<CorpusFile> list_corpus(const std::vector<std::string> &roots,
                                    const std::vector<std::string> &extensions,
                                    uint64_t max_size) {
  std::vector<CorpusFile> files;
  for (const auto &root : roots) {
    std::error_code ec;
    // A root that is missing or is not a directory is skipped without any report.
    if (!fs::is_directory(root, ec)) continue;
    fs::recursive_directory_iterator it(root, fs::directory_options::skip_permission_denied, ec), end;
    // The first iteration error ends the walk of that root, keeping the files gathered so far.
    for (; !ec && it != end; it.increment(ec)) {
      if (!has_extension(it->path().filename().string(), extensions)) continue;
      std::error_code sec;
      // symlink_status does not follow links, so a link to a file is not a regular file here and
      // is dropped.
      auto status = it->symlink_status(sec);
      if (sec || !fs::is_regular_file(status)) continue;
      std::string path = it->path().string();
      uint64_t size = it->file_size(sec);
      // Files that are empty or larger than max_size are dropped, and so is any file whose size
      // could not be read.
      if (sec || size == 0 || size > max_size) continue;
      files.push_back({path, size});
    }
  }
  std::sort(files.begin(), files.end(),
            [](const CorpusFile &a, const CorpusFile &b) { return a.path < b.path; });
  // Sorting first lets unique drop identical path strings, which arise when roots overlap.
  files.erase(std::unique(files.begin(), files.end(),
                          [](const CorpusFile &a, const CorpusFile &b) { return a.path == b.path; }),
              files.end());
  return files;
}

std::vector<CorpusFile> sample_corpus(std::vector<CorpusFile> files, uint64_t seed, size_t count) {
  // Uses a sub-seed derived from `seed` rather than `seed` itself.
  Rng rng{mix_seed(seed, 0x5a3b1e)};
  // Forward Fisher-Yates: position i is fixed after step i, so the first k
  // picks do not depend on how many more are drawn.
  size_t n = files.size();
  size_t take = std::min(count, n);
  for (size_t i = 0; i < take; i++) {
    // j lies in [i, n), so with n = 5 the first step may pick any of the five files.
    size_t j = i + rng.below(n - i);
    std::swap(files[i], files[j]);
  }
  files.resize(take);
  return files;
}

// Reads the file as bytes. An empty file succeeds with an empty `out`; only a failed open or
// badbit gives false.
bool read_file(const std::string &path, std::string &out) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return false;
  out.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  return !in.bad();
}

// Shows at most `limit` bytes and appends "..." when longer. Bytes from 0x80 up are copied
// unescaped.
static std::string label_text(const std::string &s, size_t limit = 24) {
  std::string out = "\"";
  for (size_t i = 0; i < s.size() && i < limit; i++) {
    unsigned char c = s[i];
    if (c == '\n') out += "\\n";
    else if (c == '\t') out += "\\t";
    else if (c == '"' || c == '\\') { out += '\\'; out += c; }
    else if (c < 0x20 || c == 0x7f) { char b[8]; snprintf(b, sizeof b, "\\x%02x", c); out += b; }
    else out += c;
  }
  if (s.size() > limit) out += "...";
  return out + "\"";
}

// Characters that matter to most grammars' lexers and to error recovery.
static const char *const INTERESTING[] = {
  "\n", " ", "\t", "(", ")", "[", "]", "{", "}", "\"", "'", ",", ":", ";", ".", "#",
  "\\", "/", "*", "/*", "*/", "//", "=", "-", "+", "<", ">", "0", "1e5", "x", "_a",
  "\r\n", "\x0b", "\x0c", "\xc3\xa9", "\xe2\x82\xac", "\xff", "@", "`", "\"\"\"", "    ",
};

static uint32_t pick_offset(const std::string &text, Rng &rng) {
  // The range includes text.size(), so an insertion may land at the very end.
  return static_cast<uint32_t>(rng.below(text.size() + 1));
}

TextEdit random_edit(const std::string &text, Rng &rng, const std::vector<std::string> &tokens) {
  TextEdit e;
  uint32_t size = static_cast<uint32_t>(text.size());
  // Returns 0 at the end of the text; otherwise a length from 1 to min(room, max_len), so a span
  // never runs past the end.
  auto span = [&](uint32_t at, uint32_t max_len) {
    uint32_t room = size - at;
    return room == 0 ? 0u : static_cast<uint32_t>(1 + rng.below(std::min(room, max_len)));
  };
  auto insertion = [&]() -> std::string {
    // Kinds 0-3 take a grammar token, 4-6 a fragment of the text and 7-9 an entry of INTERESTING.
    // Without tokens, kinds 0-3 fall through to a fragment, and with an empty text they fall to
    // INTERESTING.
    uint64_t kind = rng.below(10);
    if (kind < 4 && !tokens.empty()) return tokens[rng.below(tokens.size())];
    if (kind < 7 && size > 0) {
      uint32_t from = static_cast<uint32_t>(rng.below(size));
      return text.substr(from, span(from, 40));
    }
    return INTERESTING[rng.below(std::size(INTERESTING))];
  };
  // An empty text forces the delete branch, where offset 0 and a span of 0 give a "delete 0+0"
  // that changes nothing.
  uint64_t kind = size == 0 ? 1 : rng.below(100);
  if (kind < 30) {  // delete a span
    e.start = pick_offset(text, rng);
    // 80% of deletions remove up to 8 bytes and the rest up to 64.
    e.removed = span(e.start, rng.chance(80) ? 8 : 64);
    e.label = "delete " + std::to_string(e.start) + "+" + std::to_string(e.removed);
  } else if (kind < 60) {  // insert
    e.start = pick_offset(text, rng);
    e.inserted = insertion();
    e.label = "insert@" + std::to_string(e.start) + " " + label_text(e.inserted);
  } else if (kind < 80) {  // replace a span
    e.start = pick_offset(text, rng);
    e.removed = span(e.start, 12);
    e.inserted = insertion();
    e.label = "replace " + std::to_string(e.start) + "+" + std::to_string(e.removed) + " by " +
              label_text(e.inserted);
  } else if (kind < 90) {  // duplicate the line holding a random offset
    // The copy runs from just after the previous line feed to just past the next one and is
    // inserted at the line's start, so it lands in front of the original. At most 400 bytes are
    // copied.
    uint32_t at = static_cast<uint32_t>(rng.below(size));
    size_t begin = text.rfind('\n', at);
    begin = begin == std::string::npos ? 0 : begin + 1;
    size_t end = text.find('\n', at);
    end = end == std::string::npos ? size : end + 1;
    e.start = static_cast<uint32_t>(begin);
    e.inserted = text.substr(begin, std::min<size_t>(end - begin, 400));
    e.label = "duplicate line@" + std::to_string(begin);
  } else {  // truncate
    // The start lies in [0, size), so a truncation always removes at least one byte.
    e.start = static_cast<uint32_t>(rng.below(size));
    e.removed = size - e.start;
    e.label = "truncate@" + std::to_string(e.start);
  }
  return e;
}

void apply_edit(std::string &text, const TextEdit &edit) {
  text.replace(edit.start, edit.removed, edit.inserted);
}

std::string mutate_text(const std::string &text, Rng &rng, const std::vector<std::string> &tokens,
                        std::string &label) {
  std::string out = text;
  label.clear();
  // One to four edits; later edits are drawn against the already edited text, so the offsets in
  // their labels refer to that text.
  uint64_t count = 1 + rng.below(4);
  for (uint64_t i = 0; i < count; i++) {
    TextEdit e = random_edit(out, rng, tokens);
    apply_edit(out, e);
    if (!label.empty()) label += "; ";
    label += e.label;
  }
  return out;
}
