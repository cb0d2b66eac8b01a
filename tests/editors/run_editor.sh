#!/bin/sh
# run_editor.sh PACKAGE EDITOR ARGS...: runs the editor, or fails saying
# where it comes from when it is not installed.
package="$1"
shift
if ! command -v "$1" >/dev/null 2>&1; then
  echo "$1 not found: scripts/setup installs it (Debian package $package)" >&2
  exit 1
fi
exec "$@"
