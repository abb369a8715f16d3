#!/usr/bin/env bash
# Builds the fuzz targets with clang++ (libFuzzer, AddressSanitizer, UBSan) into
# BUILD_DIR and runs each one for GLIMMO_FUZZ_SECONDS seconds (default 30) on a
# copy of its seed corpus. Prints one line per target; on a failure, the tail of
# that target's log. Exits non-zero on any build failure, crash, leak or UB.
#
#   bash tests/fuzz/run.sh BUILD_DIR
#   GLIMMO_FUZZ_SECONDS=600 bash tests/fuzz/run.sh /tmp/build-fuzz
#
# A crash input is left in BUILD_DIR/run/<target>/artifacts/; replay it with
#   BUILD_DIR/bin/<target> FILE
set -euo pipefail

here=$(cd "$(dirname "$0")" && pwd)
root=$(cd "$here/../.." && pwd)
out=${1:?usage: run.sh BUILD_DIR}
mkdir -p "$out"
out=$(cd "$out" && pwd)
seconds=${GLIMMO_FUZZ_SECONDS:-30}
cxx=${CXX_FUZZ:-clang++}

targets=(fuzz_game_description fuzz_move_line fuzz_resolve)
declare -A max_len=([fuzz_game_description]=4096 [fuzz_move_line]=1024 [fuzz_resolve]=2600)

flags=(-std=c++20 -g -O1 -fno-omit-frame-pointer -fsanitize=address,undefined
       -fno-sanitize-recover=all -Wall -Wextra -Wpedantic -Werror
       -I"$root/src/rules" -I"$root/src/files" -I"$root/src/driver")
# Every source that the rules and files libraries list in their CMakeLists.
library_sources=()
for dir in src/rules src/files; do
  for src in $(grep -oE '^[[:space:]]*[A-Za-z0-9_]+\.cpp' "$root/$dir/CMakeLists.txt"); do
    library_sources+=("$dir/$src")
  done
done

mkdir -p "$out/obj" "$out/bin" "$out/run"
build_log=$out/build.log
: >"$build_log"

# The judge's sources, instrumented for coverage, in one archive: each target
# links only the objects it needs.
build() {
  local pids=() src obj
  for src in "${library_sources[@]}"; do
    obj=$out/obj/$(basename "${src%.cpp}").o
    "$cxx" "${flags[@]}" -fsanitize=fuzzer-no-link -c "$root/$src" -o "$obj" >>"$build_log" 2>&1 &
    pids+=($!)
  done
  local failed=0 pid
  for pid in "${pids[@]}"; do wait "$pid" || failed=1; done
  [ "$failed" -eq 0 ] || return 1
  rm -f "$out/obj/libjudge.a"
  ar rcs "$out/obj/libjudge.a" "$out"/obj/*.o >>"$build_log" 2>&1 || return 1
  pids=()
  local t
  for t in "${targets[@]}"; do
    "$cxx" "${flags[@]}" -fsanitize=fuzzer "$here/$t.cpp" "$out/obj/libjudge.a" \
      -o "$out/bin/$t" >>"$build_log" 2>&1 &
    pids+=($!)
  done
  for pid in "${pids[@]}"; do wait "$pid" || failed=1; done
  [ "$failed" -eq 0 ]
}

if ! build; then
  echo "fuzz: build FAILED"
  tail -n 60 "$build_log"
  exit 1
fi

status=0
for t in "${targets[@]}"; do
  work=$out/run/$t
  rm -rf "$work"
  mkdir -p "$work/corpus" "$work/artifacts"
  # New inputs go into the copy only, never into the repository.
  cp "$here/corpus/${t#fuzz_}"/* "$work/corpus/"
  log=$work/fuzz.log
  if "$out/bin/$t" -max_total_time="$seconds" -timeout=120 -rss_limit_mb=2048 \
       -max_len="${max_len[$t]}" -print_final_stats=1 -artifact_prefix="$work/artifacts/" \
       "$work/corpus" >"$log" 2>&1; then
    runs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$log" | tail -n 1)
    echo "fuzz $t: ok, ${runs:-?} inputs in ${seconds}s"
  else
    echo "fuzz $t: FAILED (log: $log)"
    tail -n 40 "$log"
    ls "$work/artifacts" 2>/dev/null | sed 's/^/  artifact: /'
    status=1
  fi
done
exit "$status"
