#!/usr/bin/env bash
# Runs every example of README.md as a new user would, against the programs
# that `cmake --install` puts into ~/.local from a built tree, with a home
# whose path holds a space: each section's blocks in a scratch directory of
# their own (tests/readme/lift.py lifts them into cram tests).
#   bash tests/readme/run.sh BUILD_DIR
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
build=$(cd "${1:?usage: run.sh BUILD_DIR}" && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

export HOME="$work/a home"
mkdir -p "$HOME"
cmake --install "$build" --prefix "$HOME/.local" >/dev/null
# What the README's first block sets up for all that follows.
export PATH="$HOME/.local/bin:$PATH" PYTHONPATH="$HOME/.local/lib/python3/dist-packages"

# The lifter refuses a README with a block that is neither run nor marked.
printf 'x\n\n    glimmo gen\n' >"$work/unmarked.md"
printf '```bash\nglimmo gen\n```\n' >"$work/unknown.md"
for bad in unmarked unknown; do
  if python3 "$root/tests/readme/lift.py" "$work/$bad.md" "$work/$bad" 2>/dev/null; then
    echo "lift.py took $bad.md, whose block is neither run nor marked"
    exit 1
  fi
done

python3 "$root/tests/readme/lift.py" "$root/README.md" "$work/tests"
cd "$work"
cram3 --shell=/bin/bash "$work"/tests/*.t
