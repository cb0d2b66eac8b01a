// Corpus selection and text mutation for the differential grammar oracle:
// a deterministic sample of files found on the machine, and seeded random
// edits that exercise error recovery and incremental reparsing.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

// splitmix64: small, fast, and identical on every platform (std::shuffle and
// the std distributions are not), so a seed names the same sample everywhere.
struct Rng {
  uint64_t state;
  uint64_t next();
  uint64_t below(uint64_t bound);  // uniform in [0, bound); bound > 0
  bool chance(unsigned percent);
};

uint64_t mix_seed(uint64_t seed, uint64_t a, uint64_t b = 0);

struct CorpusFile {
  std::string path;
  uint64_t size;
};

// Every regular file below `roots` whose name ends with one of `extensions`
// and whose size is in [1, max_size], sorted by path. Symbolic links are not
// followed; unreadable directories are skipped.
std::vector<CorpusFile> list_corpus(const std::vector<std::string> &roots,
                                    const std::vector<std::string> &extensions,
                                    uint64_t max_size);

// The first `count` files of a seeded permutation of `files`. A larger count
// with the same seed extends a smaller sample.
std::vector<CorpusFile> sample_corpus(std::vector<CorpusFile> files, uint64_t seed, size_t count);

bool read_file(const std::string &path, std::string &out);

// One replacement of text[start, start+removed) by `inserted`.
struct TextEdit {
  uint32_t start = 0;
  uint32_t removed = 0;
  std::string inserted;
  std::string label;  // short human description, e.g. `delete 120+5`
};

// A random edit of `text`: deletions, insertions of fragments of the text
// itself or of grammar tokens, replacements, line duplications, truncations.
TextEdit random_edit(const std::string &text, Rng &rng, const std::vector<std::string> &tokens);

void apply_edit(std::string &text, const TextEdit &edit);

// A mutated copy of `text` made of 1-4 random edits; `label` describes them.
std::string mutate_text(const std::string &text, Rng &rng, const std::vector<std::string> &tokens,
                        std::string &label);
