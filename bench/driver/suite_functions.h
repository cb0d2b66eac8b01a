#pragma once

// The "test-suite functions" shape of the edit benchmark: the functions of
// the WebAssembly test suite's modules merged into one large module
// (generator/merged_modules.h), read through wabt: wast2json writes each
// script's modules as binaries, wasm2wat prints them with a name for every
// index.

#include <cstddef>
#include <filesystem>
#include <string>
#include <vector>

namespace quarnel::bench {

// The fields of the test suite's modules that can be merged, script by
// script in name order until their text reaches `enough` bytes (every
// script's when 0). `work` is a directory for wabt's files. Throws when
// wabt cannot be started or no module is left.
std::vector<std::string> suite_module_fields(const std::filesystem::path& suite, const std::filesystem::path& work,
                                             std::size_t enough);

// A merged module of at least `target_bytes` bytes that wat2wasm
// --enable-all accepts: the modules it names in an error are left out of
// `modules` and the merge made again.
std::string suite_functions_module(std::vector<std::string>& modules, std::size_t target_bytes,
                                   const std::filesystem::path& work);

}  // namespace quarnel::bench
