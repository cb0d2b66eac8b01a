#pragma once

// wabt as the peer: the wall time of "wat2wasm --enable-all" and of
// "wast2json --enable-all" on a file, each a child process writing its output
// away, so the times include process start and reading the file.

#include <optional>
#include <string>
#include <vector>

namespace quarnel::bench {

// Runs a program (found on the PATH) with its standard output and error
// written to the given files; its exit status, or -1 when it cannot start
// or a signal ends it.
int run_program(const std::vector<std::string>& args, const std::string& output = "/dev/null",
                const std::string& errors = "/dev/null");

// True when both programs can be started.
bool wabt_available();

// The wall time in milliseconds of one run of `program --enable-all file`
// writing to `output`, or none when it cannot start or fails.
std::optional<double> time_wabt(const std::string& program, const std::string& file, const std::string& output);

}  // namespace quarnel::bench
