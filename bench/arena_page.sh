#!/usr/bin/env bash
# The arena's page at the size of 1000 games x 4 players x 1000 moves, beside a
# 1000-move replay page, in headless Chromium:
#   bash bench/arena_page.sh BUILD_DIR [WORK_DIR] [REPEATS]
# BUILD_DIR holds the built glimmo, glimmo_judge and glimmo_greedy_player.
# WORK_DIR keeps what is made (default: a new temporary directory); records
# already there are not played again. Needs `npm ci` in tests/replay/browser.
#
# Playing 4,000 games of 1000 moves takes hours, so the arena is put together
# from real records: four games of tests/replay/games/four_colours.txt played
# by the judge (twice by the greedy example player, twice by first_scoring.sh),
# and 1000 game files, each a copy of that game under its own name, every
# player's record of each a link to that player's record. The page embeds each
# of the 1000 game files and each of the 4000 records as it would for 1000
# different games.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=$(cd "$1" && pwd)
work=${2:-$(mktemp -d)}
repeats=${3:-5}
games=1000
moves=1000
mkdir -p "$work"
work=$(cd "$work" && pwd)
glimmo=$build/src/glimmo/glimmo
game=$root/tests/replay/games/four_colours.txt
players=(greedy1 first1 greedy2 first2)
commands=("'$build/examples/players/glimmo_greedy_player'" "sh '$root/examples/players/first_scoring.sh'")

for k in 0 1 2 3; do
  dir=$work/played/${players[$k]}
  if [ ! -f "$dir/zaznam.txt" ]; then
    mkdir -p "$dir"
    cp "$game" "$dir/hra.txt"
    echo "playing $moves moves as ${players[$k]} in $dir" >&2
    (cd "$dir" && "$build/src/driver/glimmo_judge" hra.txt "$moves" "${commands[$((k % 2))]}" > summary.txt)
  fi
done

arena=$work/arena
rm -rf "$arena"
mkdir -p "$arena" "$work/games"
python3 - "$work" "$arena" "$game" "$games" "$moves" "${players[@]}" <<'PY'
import json, os, re, shutil, sys
work, arena, game, games, moves, players = sys.argv[1], sys.argv[2], sys.argv[3], int(sys.argv[4]), int(sys.argv[5]), sys.argv[6:]
names = ["g%04d" % (g + 1) for g in range(games)]
for name in names:
    path = os.path.join(work, "games", name + ".txt")
    if not os.path.exists(path):
        shutil.copyfile(game, path)
plan = {"moves": moves, "shard": {"index": 0, "count": 1},
        "players": [{"name": p, "command": p} for p in players],
        "games": [{"name": n, "path": os.path.join(work, "games", n + ".txt")} for n in names]}
with open(os.path.join(arena, "arena.json"), "w") as out:
    json.dump(plan, out, indent=2)
with open(os.path.join(arena, "results.csv"), "w") as out:
    out.write("player,game,end,message,moves,points,max_run_ms,wall_ms,judge_exit\n")
    for p in players:
        summary = open(os.path.join(work, "played", p, "summary.txt")).read().splitlines()[-3:]
        played, points = summary[1].split(": ")[1], summary[2].split(": ")[1]
        record = os.path.join(work, "played", p, "zaznam.txt")
        times = [int(m.group(1)) for m in re.finditer(r"dobehla za (\d+)ms", open(record, encoding="latin1").read())]
        for n in names:
            out.write("%s,%s,moves,%s,%s,%s,%d,1000,0\n" % (p, n, summary[0], played, points, max(times)))
            run = os.path.join(arena, "runs", p, n)
            os.makedirs(run)
            os.link(record, os.path.join(run, "zaznam.txt"))
PY

start=$(date +%s.%N)
"$glimmo" arena report "$arena" --format html -o "$work/arena.html" >/dev/null
end=$(date +%s.%N)
echo "glimmo arena report --format html: $(awk "BEGIN { printf \"%.2f\", $end - $start }") s" >&2
(cd "$work/played/greedy1" && "$glimmo" replay hra.txt zaznam.txt -o "$work/replay.html" >/dev/null)
node "$root/bench/arena_page_bench.js" "$repeats" "$work/arena.html" "$work/replay.html" $((games * ${#players[@]} * moves))
