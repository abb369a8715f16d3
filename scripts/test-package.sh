#!/usr/bin/env bash
# Builds the Debian package from a configured Release build, unpacks it into a
# temporary root, and plays games with the programs installed there: one of a
# bundled game, one of a game that the installed glimmo generates.
#   bash scripts/test-package.sh BUILD_DIR
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=$(cd "${1:?usage: test-package.sh BUILD_DIR}" && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

(cd "$build" && cpack -G DEB -B "$work/package" >/dev/null)
deb=$(ls "$work"/package/glimmo_*.deb)
echo "package: $(basename "$deb")"
dpkg-deb -I "$deb" | sed -n 's/^ Depends: /depends: /p'
dpkg-deb -x "$deb" "$work/root"
for f in usr/bin/glimmo_judge usr/bin/glimmo usr/bin/glimmo_sandbox_client \
         usr/bin/glimmo_greedy_player usr/share/glimmo/examples/games/long.txt \
         usr/share/glimmo/examples/players/first_scoring.sh \
         usr/share/man/man1/glimmo_judge.1.gz \
         usr/share/man/man1/glimmo.1.gz; do
  [ -e "$work/root/$f" ] || { echo "package lacks /$f"; exit 1; }
done
# The pages render without warnings.
for page in glimmo_judge glimmo; do
  warnings=$(MANWIDTH=80 man --warnings -l "$work/root/usr/share/man/man1/$page.1.gz" 2>&1 >/dev/null)
  [ -z "$warnings" ] || { echo "man $page: $warnings"; exit 1; }
done

bin=$work/root/usr/bin
player="sh '$root/examples/players/first_scoring.sh'"
mkdir "$work/game1" "$work/game2"
(cd "$work/game1" && "$bin/glimmo_judge" "$root/examples/games/long.txt" 20 "$player" >summary.txt)
grep -qx 'Pocet uspesne odehranych tahu: 20' "$work/game1/summary.txt" ||
  { echo "installed judge: unexpected summary"; cat "$work/game1/summary.txt"; exit 1; }
"$bin/glimmo" gen --seed 7 >"$work/game2/game.txt"
(cd "$work/game2" && "$bin/glimmo_judge" game.txt 10 "$player" >summary.txt)
"$bin/glimmo" audit "$work/game2/game.txt" "$work/game2/zaznam.txt" --summary "$work/game2/summary.txt"
# The Python module, where the package has it, loads from Debian's module path.
module_dir=$work/root/usr/lib/python3/dist-packages
if [ -d "$module_dir" ]; then
  PYTHONPATH=$module_dir /usr/bin/python3 -c \
    'import glimmo, sys; g = glimmo.Game.load(sys.argv[1]); assert g.has_valid_move()' \
    "$work/game2/game.txt"
  echo "package: the Python module loads a game"
fi
echo "package: installed programs played both games"
