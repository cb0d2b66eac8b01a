/*
 * Gathers what the benchmark tables print about the run: the UTC time, the load average, and a
 * one-line description of the processor, core count, memory and kernel release, read from /proc
 * files and uname.
 */
#pragma once

// What the benchmarks' tables say about the machine they ran on.

#include <sys/utsname.h>
#include <unistd.h>

#include <ctime>
#include <fstream>
#include <string>
#include <string_view>

#include <fmt/format.h>

namespace quarnel::bench {

// Returns the text after the first colon of the first line starting with `prefix`, with leading
// blanks and tabs removed but trailing ones kept; a line with no colon is returned whole, and "?"
// comes back when the file has no such line or cannot be opened.
inline std::string read_first_line(const std::string& path, std::string_view prefix) {
  std::ifstream in(path);
  std::string line;
  while (std::getline(in, line)) {
    if (line.rfind(prefix, 0) == 0) {
      std::size_t colon = line.find(':');
      std::string value = colon == std::string::npos ? line : line.substr(colon + 1);
      value.erase(0, value.find_first_not_of(" \t"));
      return value;
    }
  }
  return "?";
}

// The date and time, as "2026-12-14 15:21 UTC".
inline std::string utc_now() {
  std::time_t now = std::time(nullptr);
  char date[32];
  std::strftime(date, sizeof date, "%Y-%m-%d %H:%M UTC", std::gmtime(&now));
  return date;
}

inline std::string load_average() {
  std::ifstream in("/proc/loadavg");
  std::string one, five, fifteen;
  in >> one >> five >> fifteen;
  return one + " " + five + " " + fifteen;
}

inline std::string machine_description() {
  utsname u{};
  uname(&u);
  // /proc/meminfo gives MemTotal in kB, as "16318532 kB"; stoull reads the leading digits and
  // stops at the space, and dividing by 1024² turns kB into GB, about 15.6 here.
  const double memory_gb = static_cast<double>(std::stoull(read_first_line("/proc/meminfo", "MemTotal").substr(0))) /
                           (1024.0 * 1024.0);
  return fmt::format("{}, {} cores, {:.0f} GB memory, Linux {}", read_first_line("/proc/cpuinfo", "model name"),
                     sysconf(_SC_NPROCESSORS_ONLN), memory_gb, u.release);
}

}  // namespace quarnel::bench
