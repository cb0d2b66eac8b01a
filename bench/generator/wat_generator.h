#pragma once

// Realistic WAT modules for the benchmarks: functions with locals, blocks,
// loops, branches, calls, memory and SIMD instructions, globals, tables, data
// and element segments and a few GC type definitions. The same size and seed
// always give the same text. Every module is valid for the reference parser,
// for the server's checks and for wat2wasm --enable-all (whose GC support
// stops at struct and array definitions of numeric fields, so the GC types
// are declared and not used).

#include <cstddef>
#include <cstdint>
#include <string>

namespace quarnel::bench {

// A module of at least `target_bytes` bytes (at most one function more).
std::string generate_wat_module(std::size_t target_bytes, std::uint64_t seed = 1);

}  // namespace quarnel::bench
