#!/usr/bin/env bash
# Configures and builds the fuzz targets with clang++ (libFuzzer, AddressSanitizer,
# UBSan) in BUILD_DIR and runs each one on a copy of its seed corpus, two at a
# time. Prints one line per target (inputs run, their rate, the coverage
# reached); on a failure, the tail of that target's log. Exits non-zero on any
# build failure, crash, leak or UB.
#
#   bash tests/fuzz/run.sh BUILD_DIR               each target for 3 s (the test command)
#   bash tests/fuzz/run.sh --build-only BUILD_DIR  builds them, runs none
#   GLIMMO_FUZZ_SECONDS=60 bash tests/fuzz/run.sh BUILD_DIR      each for 60 s
#   GLIMMO_FUZZ_LONG=1 bash tests/fuzz/run.sh BUILD_DIR
#       the long run: each target until 10 million inputs or two hours,
#       whichever comes first (GLIMMO_FUZZ_TARGETS="fuzz_a fuzz_b" picks targets)
#
# A crash input is left in BUILD_DIR/run/<target>/artifacts/; replay it with
#   BUILD_DIR/tests/fuzz/<target> FILE
set -euo pipefail

here=$(cd "$(dirname "$0")" && pwd)
root=$(cd "$here/../.." && pwd)
build_only=
if [ "${1:-}" = --build-only ]; then
  build_only=1
  shift
fi
out=${1:?usage: run.sh [--build-only] BUILD_DIR}
mkdir -p "$out"
out=$(cd "$out" && pwd)
cxx=${CXX_FUZZ:-clang++}
if [ -n "${GLIMMO_FUZZ_LONG:-}" ]; then
  limits=(-max_total_time=7200 -runs=10000000)
else
  limits=(-max_total_time="${GLIMMO_FUZZ_SECONDS:-3}")
fi

all_targets=(fuzz_game_description fuzz_move_line fuzz_resolve fuzz_record fuzz_judge_summary
             fuzz_results_csv fuzz_arena_json fuzz_roster fuzz_page_json fuzz_archive
             fuzz_turn_channel)
read -r -a targets <<<"${GLIMMO_FUZZ_TARGETS:-${all_targets[*]}}"
declare -A max_len=([fuzz_game_description]=4096 [fuzz_move_line]=1024 [fuzz_resolve]=2600
                    [fuzz_record]=4096 [fuzz_judge_summary]=1024 [fuzz_results_csv]=4096
                    [fuzz_arena_json]=4096 [fuzz_roster]=4096 [fuzz_page_json]=4096
                    [fuzz_archive]=4096 [fuzz_turn_channel]=4096)

build_log=$out/build.log
if ! { cmake -S "$root" -B "$out" -G Ninja -DCMAKE_CXX_COMPILER="$cxx" -DCMAKE_BUILD_TYPE=RelWithDebInfo \
         -DGLIMMO_FUZZ=ON -DGLIMMO_WERROR=ON &&
       cmake --build "$out" --target "${targets[@]}"; } >"$build_log" 2>&1; then
  echo "fuzz: build FAILED"
  tail -n 60 "$build_log"
  exit 1
fi
[ -z "$build_only" ] || exit 0
mkdir -p "$out/run"

# The targets that work in files (the archive, the roster, the pages) do so in
# a directory in memory where there is one: on a disk each input waits for the
# file system's journal, which made the archive's target some twenty times
# slower.
scratch_parent=${TMPDIR:-/tmp}
if [ -d /dev/shm ] && [ -w /dev/shm ]; then
  scratch_parent=/dev/shm
fi
scratch=$(mktemp -d "$scratch_parent/glimmo-fuzz.XXXXXX")
trap 'rm -rf "$scratch"' EXIT
export TMPDIR=$scratch

# One target's run; its verdict goes to its own file, printed in order below.
fuzz_one() {
  local t=$1 work=$out/run/$1
  rm -rf "$work"
  mkdir -p "$work/corpus" "$work/artifacts"
  # New inputs go into the copy only, never into the repository.
  cp "$here/corpus/${t#fuzz_}"/* "$work/corpus/"
  local log=$work/fuzz.log
  local start=$SECONDS
  if "$out/tests/fuzz/$t" "${limits[@]}" -timeout=120 -rss_limit_mb=2048 \
       -max_len="${max_len[$t]}" -print_final_stats=1 -artifact_prefix="$work/artifacts/" \
       "$work/corpus" >"$log" 2>&1; then
    local runs seconds coverage
    runs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$log" | tail -n 1)
    seconds=$((SECONDS - start))
    coverage=$(grep -oE 'cov: [0-9]+ ft: [0-9]+' "$log" | tail -n 1)
    echo "fuzz $t: ok, ${runs:-?} inputs in ${seconds}s ($(( ${runs:-0} / (seconds > 0 ? seconds : 1) ))/s), ${coverage:-cov: ?}" >"$work/verdict"
  else
    { echo "fuzz $t: FAILED (log: $log)"
      tail -n 40 "$log"
      ls "$work/artifacts" 2>/dev/null | sed 's/^/  artifact: /'; } >"$work/verdict"
    return 1
  fi
}

# Two targets at a time, one per core.
status=0
for ((i = 0; i < ${#targets[@]}; i += 2)); do
  pids=()
  for t in "${targets[@]:i:2}"; do
    fuzz_one "$t" &
    pids+=($!)
  done
  for pid in "${pids[@]}"; do
    wait "$pid" || status=1
  done
  for t in "${targets[@]:i:2}"; do
    cat "$out/run/$t/verdict"
  done
done
exit "$status"
