#!/usr/bin/env bash
# Differential oracle for the grammar generator (tools/tsgen).
#
# For a published grammar package it fetches the official generator's output
# (grammar.js, src/grammar.json, src/node-types.json, src/parser.c), runs our
# generator on a copy of grammar.js, and compares:
#   - grammar.json (deep-equal) and node-types.json (byte-identical);
#   - the two TSLanguage records: counts, symbols, metadata, fields, aliases,
#     externals, runtime invariants, the parse automata state by state, and the
#     lexers on probe inputs;
#   - the trees both records produce on a seeded sample of files found on this
#     machine, on mutated copies of them, and after random incremental edits.
#
# usage: tests/tsgen/oracle.sh <json|python|c> [options] [driver options]
#   --fast               CI sizes (a few hundred files over all grammars)
#   --files N            sample size (default 500)
#   --seed S             sample, mutation and edit seed (default 1)
#   --generator PATH     our generator's cli.js (default tools/tsgen/cli.js)
#   --against shipped    compare the shipped record with a copy of itself
#   --perturb KIND       with --against shipped: perturb the copy
#                        (lex-state|action|lexer|metadata|field|reusable)
#   --work DIR           cache and scratch space (default build/tsgen-oracle)
#   --roots "DIR..."     corpus directories instead of the grammar's defaults
#   --report-only        print the agreement, exit 0 even on differences
#   --strict             automaton, lexer and changed-range warnings fail too
# Other options go to the comparison program (run it with --help to list them),
# e.g. --file PATH, --skip STAGE, --mutations N, --edit-files N, --max-diffs N.
# Exit status: 0 agreement, 1 differences or errors, 77 skipped (no generator,
# or the package could not be fetched).
# The comparison program links the tree-sitter runtime that the build made:
# QUARNEL_TREE_SITTER_LIB (default: libtree_sitter_runtime.a of the build
# folder) with the headers in QUARNEL_TREE_SITTER_INCLUDE (default: those of
# scripts/tree_sitter_runtime); ctest sets both.
set -euo pipefail

here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
root="$(cd "$here/../.." && pwd)"
SKIP=77

die() { echo "FAIL: $*"; exit 1; }
skip() { echo "SKIP: $*"; exit $SKIP; }

[ $# -ge 1 ] || { sed -n '2,28p' "$0"; exit 2; }
lang="$1"
shift

case "$lang" in
  json)
    version=0.20.1
    sha256=b48a9fd4379ee44e62850f09628c5466112fc04f1f20b6fd393bcaa69807bc06
    roots=(/usr /opt /etc)
    ext=.json ;;
  python)
    version=0.20.4
    sha256=644cb3faabb8faae1a1c734d1a636f94f40b18e94265f018c4b90dc8cb9b00ba
    roots=(/usr/lib/python3*)
    ext=.py ;;
  c)
    version=0.20.6
    sha256=03ce5dc0deac54b152150ccf51c73246fd25349765adb68f73baf0d7da0d7909
    roots=(/usr/include)
    ext=.h ;;
  *) echo "unknown grammar '$lang' (json, python or c)"; exit 2 ;;
esac

generator="$root/tools/tsgen/cli.js"
against=generated
perturb=""
build="${QUARNEL_BUILD_DIR:-$root/build}"
work="$build/tsgen-oracle"
fast=0
sizes=(--files 500 --mutations 500 --edit-files 100 --edits 8)
driver_args=()
while [ $# -gt 0 ]; do
  case "$1" in
    --fast) fast=1 ;;
    --generator) generator="$(realpath "$2")"; shift ;;
    --against) against="$2"; shift ;;
    --perturb) perturb="$2"; shift ;;
    --work) work="$2"; shift ;;
    --roots) read -r -a roots <<<"$2"; shift ;;
    *) driver_args+=("$1") ;;
  esac
  shift
done
if [ $fast = 1 ]; then
  case "$lang" in
    json) sizes=(--files 150 --mutations 100 --edit-files 30 --edits 5 --max-size 131072) ;;
    python) sizes=(--files 120 --mutations 80 --edit-files 25 --edits 5 --max-size 131072) ;;
    c) sizes=(--files 100 --mutations 60 --edit-files 20 --edits 5 --max-size 131072) ;;
  esac
  sizes+=(--query-files 30 --minimize-seconds 10)
fi
case "$against" in generated|shipped) ;; *) echo "--against takes generated or shipped"; exit 2 ;; esac
[ -z "$perturb" ] || [ "$against" = shipped ] || { echo "--perturb needs --against shipped"; exit 2; }

if [ "$against" = generated ] && [ ! -f "$generator" ]; then
  skip "the generator $generator does not exist yet; nothing to compare"
fi
command -v node >/dev/null || skip "node is not installed"
runtime_lib="${QUARNEL_TREE_SITTER_LIB:-$build/libtree_sitter_runtime.a}"
runtime_include="${QUARNEL_TREE_SITTER_INCLUDE:-}"
[ -n "$runtime_include" ] || runtime_include="$("$root/scripts/tree_sitter_runtime")/include" ||
  die "the tree-sitter runtime's headers are missing (scripts/tree_sitter_runtime)"
[ -f "$runtime_lib" ] || die "the tree-sitter runtime $runtime_lib is not built (scripts/setup builds it)"
mkdir -p "$work"
work="$(cd "$work" && pwd)"

sha_of() { sha256sum "$@" | sha256sum | cut -c1-16; }

# --- the published package, fetched once and checked against a pinned hash ---
pkg_name="tree-sitter-$lang-$version"
pkg="$work/packages/$pkg_name/package"
fetch_package() {
  local tgz="$work/packages/$pkg_name.tgz"
  if [ ! -f "$tgz" ]; then
    command -v npm >/dev/null || skip "npm is not installed; cannot fetch tree-sitter-$lang@$version"
    local tmp
    tmp="$(mktemp -d "$work/packages/fetch.XXXXXX")"
    if ! (cd "$tmp" && npm pack --ignore-scripts --silent "tree-sitter-$lang@$version" >/dev/null 2>"$tmp/npm.err"); then
      sed 's/^/  npm: /' "$tmp/npm.err" | tail -5
      rm -rf "$tmp"
      skip "could not fetch tree-sitter-$lang@$version with npm pack (offline?)"
    fi
    mv "$tmp/$pkg_name.tgz" "$tgz.part"
    rm -rf "$tmp"
    echo "$sha256  $tgz.part" | sha256sum --check --status ||
      { rm -f "$tgz.part"; die "tree-sitter-$lang@$version does not have the pinned sha256 $sha256"; }
    mv "$tgz.part" "$tgz"
  fi
  if [ ! -f "$pkg/src/parser.c" ] || [ ! -d "$pkg/queries" ]; then
    echo "$sha256  $tgz" | sha256sum --check --status || die "$tgz does not have the pinned sha256"
    rm -rf "$work/packages/$pkg_name"
    mkdir -p "$work/packages/$pkg_name"
    tar -xzf "$tgz" --no-same-owner --no-same-permissions -C "$work/packages/$pkg_name" package/grammar.js package/src package/queries
  fi
}
mkdir -p "$work/packages"
# Runs in parallel (ctest -j) share the packages and the compiled objects:
# whoever comes first fetches and compiles them, the others wait and reuse.
exec 9>"$work/.lock"
flock 9
fetch_package
flock -u 9

scanner=""
[ -f "$pkg/src/scanner.c" ] && scanner="$pkg/src/scanner.c"

# --- objects shared by every run: the driver, the shipped record, the scanner ---
# They are built in the background while our generator runs.
# Parse tables are data: optimising them buys little, and large generated
# lexers can take a minute to optimise.
cc_flags=(-O0 -fPIC)
obj="$work/obj"
mkdir -p "$obj" "$work/$lang"
compile_once() {  # output, then compiler command; atomic, so parallel runs may share
  local out="$1"
  shift
  [ -f "$out" ] && return 0
  local tmp="$out.$$.tmp" begin=${EPOCHREALTIME/./}
  if ! "$@" -o "$tmp" 2>"$tmp.log"; then
    head -40 "$tmp.log" | sed 's/^/  /'
    rm -f "$tmp" "$tmp.log"
    return 1
  fi
  if [ -s "$tmp.log" ]; then
    echo "  compiler warnings for ${out##*/}:"
    head -10 "$tmp.log" | sed 's/^/    /'
  fi
  rm -f "$tmp.log"
  mv -f "$tmp" "$out"
  local us=$(( ${EPOCHREALTIME/./} - begin ))
  printf '%d.%d s\n' $((us / 1000000)) $((us / 100000 % 10)) >"$out.time"
}
compile_time() { cat "$1.time" 2>/dev/null || echo "?"; }
driver_key="$(sha_of "$here"/driver/* "$runtime_include/tree_sitter/api.h")"
driver_o="$obj/driver-$driver_key.o"
shipped_o="$obj/$pkg_name-shipped-$(sha_of "$pkg/src/parser.c").o"
scanner_o=()
[ -z "$scanner" ] || scanner_o=("$obj/$pkg_name-scanner.o")
build_shared() {
  flock 9
  # The driver is compiled as one translation unit: on two cores that is
  # several times faster than compiling its files one by one.
  if [ ! -f "$driver_o" ]; then
    for src in "$here"/driver/*.cpp; do echo "#include \"$src\""; done >"$obj/driver-$driver_key.cpp"
    # The driver reads the records through the generator's own parser.h.
    compile_once "$driver_o" g++ -std=c++20 -O1 -Wall -Wextra -I "$runtime_include" -I "$root/grammar/src" \
      -c "$obj/driver-$driver_key.cpp" ||
      { echo "the comparison program does not compile"; return 1; }
  fi
  compile_once "$shipped_o" gcc "${cc_flags[@]}" -w -I "$pkg/src" "-Dtree_sitter_$lang=oracle_shipped_language" \
    -c "$pkg/src/parser.c" || { echo "the shipped parser.c does not compile"; return 1; }
  # One scanner serves both records: its entry points are not renamed, and
  # both records list the external tokens in the grammar's order.
  if [ -n "$scanner" ]; then
    compile_once "${scanner_o[0]}" gcc "${cc_flags[@]}" -w -I "$pkg/src" -c "$scanner" ||
      { echo "the scanner does not compile"; return 1; }
  fi
}
shared_log="$work/$lang/shared-build.$$.log"
build_shared >"$shared_log" 2>&1 &
shared_build=$!

# --- the record to compare: ours from the generator, or a copy of the shipped one ---
echo "== tsgen oracle: $lang (tree-sitter-$lang@$version) against ${perturb:+a perturbed copy of }$([ "$against" = generated ] && echo "$generator" || echo "the shipped record")"
generate_into() {  # scratch directory; sets $start
  rm -rf "$1"
  mkdir -p "$1/src"
  cp "$pkg/grammar.js" "$1/"
  [ -z "$scanner" ] || cp "$scanner" "$1/src/"
  start=$(date +%s%N)
  if ! (cd "$1" && node "$generator" generate grammar.js) >"$1/generate.log" 2>&1; then
    echo "generator output (last 30 lines):"
    tail -30 "$1/generate.log" | sed 's/^/  /'
    die "node $generator generate failed for tree-sitter-$lang@$version"
  fi
}

if [ "$against" = generated ]; then
  ours="$work/$lang/generated"
  key="$( (cd "$(dirname "$generator")" && find . -type f -not -path '*/node_modules/*' -print0 | sort -z | xargs -0 sha256sum;
           sha256sum "$pkg/grammar.js") | sha256sum | cut -c1-16)"
  if [ -f "$ours/.key" ] && [ "$(cat "$ours/.key")" = "$key" ] && [ -f "$ours/src/parser.c" ]; then
    echo "generation: cached ($(cat "$ours/.time"))"
  else
    generate_into "$ours"
    ms=$(( ($(date +%s%N) - start) / 1000000 ))
    printf '%d.%01d s\n' $((ms / 1000)) $((ms % 1000 / 100)) >"$ours/.time"
    echo "generation: $(cat "$ours/.time")"
    echo "$key" >"$ours/.key"
  fi
  if [ $fast = 0 ] && [ ! -f "$ours/.deterministic" ]; then
    # The same input must give byte-identical files.
    generate_into "$ours.again"
    for f in grammar.json node-types.json parser.c; do
      cmp -s "$ours/src/$f" "$ours.again/src/$f" ||
        { rm -rf "$ours.again"; die "generation is not deterministic: two runs wrote different src/$f"; }
    done
    rm -rf "$ours.again"
    touch "$ours/.deterministic"
    echo "generation: deterministic (a second run wrote identical files)"
  fi
  for f in grammar.json node-types.json parser.c; do
    [ -f "$ours/src/$f" ] || die "the generator did not write src/$f"
  done
  echo "generated files: $ours/src"
else
  ours="$work/$lang/self${perturb:+-$perturb}"
  rm -rf "$ours"
  mkdir -p "$ours"
  cp -r "$pkg/src" "$pkg/grammar.js" "$ours/"
  [ -z "$perturb" ] || node "$here/perturb.js" "$perturb" "$ours/src/parser.c"
fi

failed=0
echo "[generated files]"
node "$here/compare_outputs.js" "$pkg/src" "$ours/src" || failed=1

# --- the comparison program: both records, the scanner, the driver ---
wait $shared_build || { sed 's/^/  /' "$shared_log"; die "building the shared objects failed"; }
cat "$shared_log"
rm -f "$shared_log"
ours_key="$(sha_of "$ours/src/parser.c" $(find "$ours/src" -name '*.h' | sort))"
ours_o="$obj/$lang-ours-$ours_key.o"
compile_once "$ours_o" gcc -std=c99 "${cc_flags[@]}" -Wall -Wno-unused -Wno-missing-field-initializers -I "$ours/src" \
  "-Dtree_sitter_$lang=oracle_generated_language" -c "$ours/src/parser.c" ||
  die "our parser.c does not compile as C99"
echo "compile time at -O0 (information): shipped parser.c $(compile_time "$shipped_o"), ours $(compile_time "$ours_o")"
bin="$work/$lang/oracle-$driver_key-$ours_key-$(sha_of "$runtime_lib")"
compile_once "$bin" g++ "$driver_o" "$shipped_o" "$ours_o" "${scanner_o[@]}" \
  "$runtime_lib" || die "the comparison program does not link"

# --- run it ---
dumps="$work/$lang/differences"
rm -rf "$dumps"
mkdir -p "$dumps"
corpus_args=()
for r in "${roots[@]}"; do corpus_args+=(--root "$r"); done
reproduce="tests/tsgen/oracle.sh $lang"
[ "$against" = generated ] || reproduce+=" --against shipped${perturb:+ --perturb $perturb}"
[ "$generator" = "$root/tools/tsgen/cli.js" ] || reproduce+=" --generator $generator"
status=0
query_args=()
for q in "$pkg"/queries/*.scm; do [ -f "$q" ] && query_args+=(--query "$q"); done
"$bin" --name "$lang" "${corpus_args[@]}" --ext "$ext" "${sizes[@]}" "${query_args[@]}" --dump-dir "$dumps" \
  --reproduce "$reproduce" "${driver_args[@]}" || status=$?
if [ $status -ne 0 ] && [ $status -ne 1 ]; then
  echo "FAIL: the comparison program ended with status $status"
fi
if [ $failed = 1 ]; then
  case " ${driver_args[*]} " in
    *" --report-only "*) echo "(generated files differ; report only)" ;;
    *) echo "FAIL: the generated JSON files differ (see [generated files] above)"; exit 1 ;;
  esac
fi
[ $status -eq 0 ] || exit 1
