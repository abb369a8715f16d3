#!/usr/bin/env bash
# Plays one whole game out of the box: installs what building needs, builds the
# judge, glimmo, the greedy example player and, where pybind11 and the Python
# headers are found, the Python module (Release, in build/play), and runs the
# judge in a fresh scratch directory. It ends by saying how to install the
# programs and put them on PATH.
#
#   bash scripts/play.sh [game file [moves [player command...]]]
#
# Defaults: examples/games/long.txt, 50 moves, the greedy example player.
# The player command runs in the scratch directory, so name its files by
# absolute paths, quoted for the shell that the judge hands the command to, e.g.
#   bash scripts/play.sh examples/games/cascade.txt 20 "sh '$PWD/examples/players/first_scoring.sh'"
set -euo pipefail

root=$(cd "$(dirname "$0")/.." && pwd)
game=${1:-$root/examples/games/long.txt}
moves=${2:-50}
shift $(($# < 2 ? $# : 2))

if [ ! -f "$game" ]; then
  echo "no such game file: $game" >&2
  exit 2
fi
game=$(realpath -- "$game")

bash "$root/scripts/install-deps.sh" --play

build=$root/build/play
echo "=== building the judge, glimmo and the greedy player in $build"
# The Python module installs where the README's PYTHONPATH names it, below
# any prefix: lib/python3/dist-packages.
cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release \
  -DGLIMMO_BUILD_TESTS=OFF -DGLIMMO_BUILD_BENCH=OFF \
  -DGLIMMO_PYTHON_INSTALL_DIR=lib/python3/dist-packages >/dev/null
cmake --build "$build"

if [ $# -eq 0 ]; then
  # The judge hands its command to the shell: quote the path for it.
  set -- "$(printf '%q' "$build/examples/players/glimmo_greedy_player")"
fi

scratch=$(mktemp -d)
cd "$scratch"
echo "=== playing $game, $moves moves, player: $*"
echo "=== in $scratch"
status=0
"$build/src/driver/glimmo_judge" "$game" "$moves" "$@" || status=$?
echo "=== the record of the game: $scratch/zaznam.txt"
beside=
for f in vstup.txt vystup.txt; do
  if [ -e "$f" ]; then beside="$beside $f"; fi
done
if [ -n "$beside" ]; then echo "    beside it, as the last turn left them:$beside"; fi
cat <<EOF
=== to put glimmo, glimmo_judge and the greedy player on PATH, with the example
    games in ~/.local/share/glimmo/examples (and the Python module, if built):
    cmake --install $(printf '%q' "$build") --prefix ~/.local
    export PATH=~/.local/bin:\$PATH PYTHONPATH=~/.local/lib/python3/dist-packages
EOF
exit "$status"
