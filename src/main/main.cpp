#include <cstdio>

int main() {
  // Placeholder entry point: drains standard input and exits.
  char buf[4096];
  while (std::fread(buf, 1, sizeof buf, stdin) > 0) {
  }
  return 0;
}
