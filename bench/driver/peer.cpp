/*
 * Starts helper programs as child processes with standard output and error sent to files, waits
 * for them and reduces the outcome to an exit status. The wabt checks and timings are built on
 * run_program; time_wabt measures wall time around one whole spawn-and-wait.
 */
#include "driver/peer.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <vector>

extern char** environ;

namespace quarnel::bench {

// The argv entries point into `args`, so `args` must outlive the spawn; the const_cast only
// satisfies posix_spawnp's char* const[] parameter.
int run_program(const std::vector<std::string>& args, const std::string& output, const std::string& errors) {
  std::vector<char*> argv;
  for (const std::string& arg : args) argv.push_back(const_cast<char*>(arg.c_str()));
  argv.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, output.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, errors.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  pid_t pid;
  const int spawned = posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  if (spawned != 0) return -1;
  int status = 0;
  // A signal arriving during the wait makes waitpid fail with EINTR; retrying keeps the child's
  // status instead of reporting -1.
  while (waitpid(pid, &status, 0) < 0) {
    if (errno != EINTR) return -1;
  }
  // A child ended by a signal has no exit status, so it counts as -1.
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

bool wabt_available() {
  return run_program({"wat2wasm", "--version"}) == 0 && run_program({"wast2json", "--version"}) == 0;
}

// The clock starts before the spawn, so process start, reading `file` and writing `output` are all
// in the time.
std::optional<double> time_wabt(const std::string& program, const std::string& file, const std::string& output) {
  const auto start = std::chrono::steady_clock::now();
  if (run_program({program, "--enable-all", file, "-o", output}) != 0) return std::nullopt;
  return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
}

}  // namespace quarnel::bench
