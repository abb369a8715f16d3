#!/usr/bin/env bash
# The replay page on long games: first-board time of a 100,000-turn page against
# a 10-turn one in headless Chromium, jump time, bytes per turn.
#   bash bench/replay_page.sh BUILD_DIR [WORK_DIR] [REPEATS] [JUMPS]
# BUILD_DIR holds the built glimmo, glimmo_judge and glimmo_greedy_player.
# WORK_DIR keeps the games played (default: a new temporary directory); games
# already there are not played again (the 100,000-turn one takes 20 to 30
# minutes on the 2-core machine). Needs `npm ci` in tests/replay/browser.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=$(cd "$1" && pwd)
work=${2:-$(mktemp -d)}
repeats=${3:-9}
jumps=${4:-50}
mkdir -p "$work"
work=$(cd "$work" && pwd)
game=$root/tests/replay/games/four_colours.txt

pages=()
for turns in 10 1000 100000; do
  dir=$work/game_$turns
  if [ ! -f "$dir/zaznam.txt" ]; then
    mkdir -p "$dir"
    cp "$game" "$dir/hra.txt"
    echo "playing $turns turns in $dir" >&2
    (cd "$dir" && "$build/src/driver/glimmo_judge" hra.txt "$turns" \
        "'$build/examples/players/glimmo_greedy_player'" > summary.txt)
  fi
  start=$(date +%s.%N)
  (cd "$dir" && "$build/src/glimmo/glimmo" replay hra.txt zaznam.txt -o replay.html >/dev/null)
  end=$(date +%s.%N)
  echo "glimmo replay, $turns turns: $(awk "BEGIN { printf \"%.2f\", $end - $start }") s" >&2
  pages+=("$dir/replay.html")
done
node "$root/bench/replay_page_bench.js" "$repeats" "$jumps" "${pages[@]}"
