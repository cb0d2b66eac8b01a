// The reference parser on generated modules of ordinary code (1 MB and
// 10 MB), side by side with Debian's wat2wasm (--enable-all) on the same
// texts when that program is installed (bench/wast_vs_wabt.sh installs it).
// wat2wasm runs as a child process per iteration: its time includes process
// start, reading the file, validation and writing the binary to /dev/null.
#include <benchmark/benchmark.h>

#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fcntl.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "wast/parser.h"

extern char** environ;

namespace {

using quarnel::wast::make_parse_buffer;
using quarnel::wast::parse_module;
using quarnel::wast::ParseBuffer;

// One function of ordinary code: locals, arithmetic, memory, control flow and
// calls, in both the plain and the folded style.
void append_function(std::string& out, int n) {
  const std::string id = std::to_string(n);
  out += "  (func $f" + id + " (export \"f" + id + "\") (param $a i32) (param $b i32) (result i32)\n";
  out += "    (local $i i32) (local $acc i64) (local $x f64)\n";
  out += "    (local.set $acc (i64.extend_i32_u (local.get $a)))\n";
  out += "    (block $done\n";
  out += "      (loop $next\n";
  out += "        (br_if $done (i32.ge_u (local.get $i) (local.get $b)))\n";
  out += "        (local.set $acc (i64.add (local.get $acc)\n";
  out += "          (i64.load offset=8 align=8 (i32.shl (local.get $i) (i32.const 3)))))\n";
  out += "        (if (i32.and (local.get $i) (i32.const 1))\n";
  out += "          (then (local.set $x (f64.add (local.get $x) (f64.const 1.5))))\n";
  out += "          (else (local.set $x (f64.mul (local.get $x) (f64.const 0.25)))))\n";
  out += "        (local.set $i (i32.add (local.get $i) (i32.const 1)))\n";
  out += "        (br $next)))\n";
  out += "    local.get $a\n";
  out += "    local.get $b\n";
  out += "    i32.add\n";
  out += "    global.get $g\n";
  out += "    i32.xor\n";
  out += "    local.tee $i\n";
  out += "    i32.const " + std::to_string(n * 7 % 1000) + "\n";
  out += "    i32.store offset=16\n";
  out += "    (call $f" + std::to_string(n > 0 ? n - 1 : 0) + " (local.get $i) (i32.wrap_i64 (local.get $acc)))\n";
  out += "    (i32.trunc_sat_f64_s (local.get $x))\n";
  out += "    i32.add\n";
  out += "    (call_indirect (type $binary) (local.get $a) (local.get $b) (i32.const 0))\n";
  out += "    i32.add)\n";
}

std::string generate_module(std::size_t size) {
  std::string out = "(module\n";
  out += "  (type $binary (func (param i32 i32) (result i32)))\n";
  out += "  (memory (export \"memory\") 1)\n";
  out += "  (global $g (mut i32) (i32.const 42))\n";
  out += "  (table 1 funcref)\n";
  out += "  (elem (i32.const 0) $f0)\n";
  out += "  (data (i32.const 64) \"ordinary data\\00\\01\")\n";
  for (int n = 0; out.size() < size; ++n) append_function(out, n);
  out += ")\n";
  return out;
}

const std::string& module_text(std::size_t megabytes) {
  static const std::string one = generate_module(1u << 20);
  static const std::string ten = generate_module(10u << 20);
  return megabytes == 1 ? one : ten;
}

void BM_ParseModule(benchmark::State& state) {
  const std::string& text = module_text(state.range(0));
  for (auto _ : state) {
    auto buffer = make_parse_buffer(text);
    auto* parsed = std::get_if<ParseBuffer>(&buffer);
    if (parsed == nullptr || parse_module(*parsed)) {
      state.SkipWithError("the generated module does not parse");
      break;
    }
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * text.size()));
}
BENCHMARK(BM_ParseModule)->Arg(1)->Arg(10)->Unit(benchmark::kMillisecond)->UseRealTime();

// Runs the program with the arguments; its exit status, or -1.
int run(const std::string& program, const std::vector<std::string>& args) {
  std::vector<char*> argv;
  argv.push_back(const_cast<char*>(program.c_str()));
  for (const std::string& arg : args) argv.push_back(const_cast<char*>(arg.c_str()));
  argv.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
  pid_t pid;
  const int spawned = posix_spawnp(&pid, program.c_str(), &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  if (spawned != 0) return -1;
  int status = 0;
  if (waitpid(pid, &status, 0) < 0) return -1;
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

void BM_Wat2wasm(benchmark::State& state) {
  const std::string& text = module_text(state.range(0));
  const std::filesystem::path file =
      std::filesystem::temp_directory_path() / ("quarnel_wast_bench_" + std::to_string(getpid()) + "_" +
                                                std::to_string(state.range(0)) + ".wat");
  std::ofstream(file, std::ios::binary) << text;
  const std::vector<std::string> args = {"--enable-all", file.string(), "-o", "/dev/null"};
  if (run("wat2wasm", args) != 0) {
    state.SkipWithError("wat2wasm is not installed or rejects the generated module");
  } else {
    for (auto _ : state) run("wat2wasm", args);
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * text.size()));
  }
  std::filesystem::remove(file);
}
BENCHMARK(BM_Wat2wasm)->Arg(1)->Arg(10)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
