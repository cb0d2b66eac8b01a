#pragma once

// One large module made of the functions of many small real ones: modules
// as wabt's wasm2wat prints them (`--generate-names --fold-exprs
// --inline-exports`, so that every index is a name and exports sit on their
// fields) are merged into one, each module's names and export names given a
// prefix of their own so that they stay apart.

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace quarnel::bench {

// The fields of a printed module, ready to be merged: its text without
// "(module" and the last ")", the type uses of its functions left out (each
// function then has the type its parameters and results spell). None when
// the module defines no function, or has a field or an instruction whose
// meaning would change in another module: imports, memories, tables, data
// and element segments, a start function, tags, and the types and
// instructions of garbage collection and function references.
std::optional<std::string> mergeable_fields(std::string_view printed);

// Every name (`$x`) of the fields given a prefix after its "$", and every
// export name a prefix in front of it.
std::string with_prefix(std::string_view fields, std::string_view prefix);

// A module of at least `target_bytes` bytes: the fields of each module in
// turn, each time with another prefix, then from the first again with new
// prefixes, with the fields of beside_fields (shapes.h) after every 16th.
// Where each module's fields begin and end is kept in `placed` when given.
struct PlacedModule {
  std::size_t index = 0;  // into `modules`
  std::size_t begin = 0;  // byte offsets in the merged text
  std::size_t end = 0;
};
std::string merge_modules(const std::vector<std::string>& modules, std::size_t target_bytes,
                          std::vector<PlacedModule>* placed = nullptr);

}  // namespace quarnel::bench
