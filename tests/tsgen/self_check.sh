#!/usr/bin/env bash
# Proves the oracle itself: each shipped record compared with a copy of itself
# must agree on everything, and each deliberate perturbation of a copy must be
# caught by the stage meant to catch it.
# usage: tests/tsgen/self_check.sh [--quick] [--work DIR]
#   --quick  json only (what CI runs); otherwise python and c agree with
#            themselves too
set -uo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
work_args=()
grammars=(json python c)
while [ $# -gt 0 ]; do
  case "$1" in
    --quick) grammars=(json) ;;
    --work) work_args=(--work "$2"); shift ;;
    *) echo "unknown option $1"; exit 2 ;;
  esac
  shift
done
small=(--files 30 --mutations 20 --edit-files 6 --edits 4 --query-files 10 --max-size 65536 --minimize-seconds 1 --max-diffs 1)
out="$(mktemp)"
trap 'rm -f "$out"' EXIT
failures=0

run() {  # expected status, then oracle arguments
  local expected="$1"
  shift
  "$here/oracle.sh" "$@" "${work_args[@]}" >"$out" 2>&1
  local status=$?
  if [ $status = 77 ]; then
    cat "$out"
    exit 77
  fi
  if [ $status != "$expected" ]; then
    echo "FAIL: oracle.sh $* ended with $status, expected $expected; its output:"
    sed 's/^/  | /' "$out"
    failures=$((failures + 1))
    return 1
  fi
}

expect_line() {  # what, extended regex that the last output must contain
  if ! grep -Eq "$2" "$out"; then
    echo "FAIL: $1: no line matches /$2/; output:"
    sed 's/^/  | /' "$out"
    failures=$((failures + 1))
  fi
}

for lang in "${grammars[@]}"; do
  if run 0 "$lang" --against shipped --strict "${small[@]}"; then
    expect_line "$lang self-comparison" "RESULT $lang: PASS \\(0 failures, 0 warnings\\)"
    expect_line "$lang self-comparison" "a bijection"
    echo "ok: $lang shipped record agrees with itself"
  fi
done

# perturbation, then the line that must name it
checks=(
  "lex-state|WARN lexers differ on"
  "action|WARN automata differ"
  "lexer|WARN lexers differ on"
  "metadata|FAIL 1 symbol ids differ"
  "field|FAIL production infos differ"
  "reusable|reusable flag on"
)
for check in "${checks[@]}"; do
  kind="${check%%|*}"
  # A narrow root keeps the nine runs quick; cmake alone ships enough JSON.
  if run 1 json --against shipped --perturb "$kind" --strict --roots /usr/share "${small[@]}" --skip queries; then
    expect_line "perturbation $kind" "${check#*|}"
    [ "$kind" = reusable ] || expect_line "perturbation $kind" "FAIL (corpus files|mutated copies|incremental reparses): "
    echo "ok: perturbation '$kind' detected"
  fi
done
[ $failures = 0 ] || { echo "$failures self-check failures"; exit 1; }
echo "oracle self-check passed"
