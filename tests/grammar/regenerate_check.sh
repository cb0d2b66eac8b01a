#!/bin/sh
# Regenerates the grammar into a temporary copy with tools/tsgen and fails on
# any difference from the committed generated files.
set -eu
root="$1"
node="${2:-node}"
tmp="$(mktemp -d)"
trap 'rm -rf "$tmp"' EXIT
mkdir -p "$tmp/grammar/src"
cp "$root/grammar/grammar.js" "$tmp/grammar/"
cp "$root/grammar/src/scanner.c" "$tmp/grammar/src/"
(cd "$tmp/grammar" && "$node" "$root/tools/tsgen/cli.js" generate "$tmp/grammar/grammar.js" >/dev/null)
status=0
for f in parser.c grammar.json node-types.json tree_sitter/parser.h; do
  if ! cmp -s "$root/grammar/src/$f" "$tmp/grammar/src/$f"; then
    echo "grammar/src/$f differs from the generator's output" >&2
    diff "$root/grammar/src/$f" "$tmp/grammar/src/$f" | head -20 >&2 || true
    status=1
  fi
done
exit $status
