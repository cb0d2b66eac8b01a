#!/usr/bin/env bash
# Side by side: the reference parser's module parse and Debian's
# "wat2wasm --enable-all" on the same generated 1 MB and 10 MB modules.
# Installs wabt when it is missing, builds the benchmarks into build-bench/
# and prints both times and their ratio.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
if ! command -v wat2wasm >/dev/null 2>&1; then
  sudo=""
  [ "$(id -u)" -eq 0 ] || sudo="sudo"
  $sudo apt-get update -qq
  DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq --no-install-recommends wabt
fi
build="${QUARNEL_BENCH_BUILD_DIR:-$root/build-bench}"
cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DQUARNEL_BUILD_BENCH=ON \
  -DQUARNEL_BUILD_TESTS=OFF >/dev/null
cmake --build "$build" --target wast_bench >/dev/null
echo "wat2wasm: $(wat2wasm --version)"
"$build/bench/wast_bench" --benchmark_filter='BM_(ParseModule|Wat2wasm)' --benchmark_repetitions=3 \
  --benchmark_report_aggregates_only=true | tee "$build/wast_vs_wabt.txt"
# Ratio of the medians: our parse time over wat2wasm's.
awk '/_median/ {
       split($1, name, "/"); size = name[2];
       if ($1 ~ /ParseModule/) ours[size] = $2; else theirs[size] = $2
     }
     END { for (s in ours) if (s in theirs)
             printf "%s MB: parse %.1f ms, wat2wasm %.1f ms, ratio %.3f\n", s, ours[s], theirs[s], ours[s] / theirs[s] }' \
  "$build/wast_vs_wabt.txt" | sort -n
