#!/usr/bin/env bash
# Writes expected/ from what the given glimmo prints for each case of cases.txt:
#   bash tests/arena/golden/capture.sh path/to/glimmo
# Run it only when the report's output is meant to change, and read the diff.
set -euo pipefail
glimmo=$(realpath "$1")
here=$(cd "$(dirname "$0")" && pwd)
mkdir -p "$here/expected"
cd "$here/inputs"
while read -r name arguments; do
  case "$name" in ''|'#'*) continue ;; esac
  # shellcheck disable=SC2086  # the arguments are words
  status=0
  "$glimmo" arena report $arguments >"$here/expected/$name.out" 2>"$here/expected/$name.err" ||
    status=$?
  echo "$status" >"$here/expected/$name.status"
done <"$here/cases.txt"
