#!/usr/bin/env bash
# The one test command: installs what is missing, checks the formatting, builds
# and tests the 64-bit Release, the sanitizer and the 32-bit configuration, makes
# and plays the Debian package, and fuzzes briefly.
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD
jobs=$(nproc)

# Each phase prints how long it took; the package installs are timed apart.
phase_start=$SECONDS
phase_name=""
phase() {
  if [ -n "$phase_name" ]; then
    echo "=== $phase_name: $((SECONDS - phase_start)) s"
  fi
  phase_name=$1
  phase_start=$SECONDS
  [ -z "$phase_name" ] || echo "=== $phase_name"
}

phase "install"
bash scripts/install-deps.sh
phase ""
tests_start=$SECONDS

# The fair-play tests also run the built programs as the unprivileged user
# nobody, who must be able to reach the checkout: where a directory above it
# keeps others out (a checkout under /root, say), it is opened for passing
# through (o+x), never for listing or reading.
if [ "$(id -u)" -eq 0 ] && ! setpriv --reuid=65534 --regid=65534 --clear-groups \
     test -r "$root/CMakeLists.txt" 2>/dev/null; then
  dir=$root
  while [ "$dir" != / ]; do
    chmod o+x "$dir"
    dir=$(dirname "$dir")
  done
  echo "opened the directories above $root for passing through, so that nobody can run the tests"
fi

passed=0
failed=0

phase "format"
if git ls-files -z '*.cpp' '*.h' '*.c' | xargs -0 clang-format --dry-run -Werror; then
  passed=$((passed + 1))
else
  echo "format: run clang-format -i on the files above"
  failed=$((failed + 1))
fi
phase ""

# A configuration's configure and build runs in the background at idle
# priority (SCHED_IDLE) beside the tests of the configuration before it: those
# go on at full speed, and the build takes only the CPU they leave unused (a
# quarter of it while the Release tests' players wait on each other, their
# time limits and the attacks that run alone). Once they are done, nothing else
# runs and the build has the whole machine. Its output goes to BUILD_DIR.log.
declare -A build_pid=() build_start=()
stop_builds() {
  local pid
  for pid in "${build_pid[@]}"; do
    kill -- "-$pid" 2>/dev/null || true
  done
}
trap stop_builds EXIT
start_build() {
  local name=$1; shift
  local dir=$root/build/$name
  mkdir -p "$root/build"
  build_start[$name]=$SECONDS
  # setsid: a process group of its own, so that the whole build can be stopped.
  setsid chrt --idle 0 bash -c 'cmake -S "$1" -B "$2" -G Ninja "${@:4}" >/dev/null &&
                                  cmake --build "$2" -j "$3"' \
    build "$root" "$dir" "$jobs" "$@" >"$dir.log" 2>&1 &
  build_pid[$name]=$!
}
# Waits for a build started by start_build; a configuration that does not
# build counts as failed, and the others still run.
finish_build() {
  local name=$1 waited_from=$SECONDS status=0
  wait "${build_pid[$name]}" || status=$?
  unset "build_pid[$name]"
  echo "=== $name: configure and build: $((SECONDS - build_start[$name])) s in all," \
       "$((SECONDS - waited_from)) s of them after everything before it"
  if [ "$status" -ne 0 ]; then
    tail -n 60 "$root/build/$name.log"
    echo "$name: the build FAILED (its whole output: build/$name.log)"
    failed=$((failed + 1))
    return 1
  fi
}
test_config() {
  local name=$1
  local dir=$root/build/$name
  phase "$name: test"
  local log=$dir/ctest.log
  set +e
  (cd "$dir" && ctest --output-on-failure -j "$jobs" --timeout 600) 2>&1 | tee "$log"
  local rc=${PIPESTATUS[0]}
  set -e
  local line total fails
  line=$(grep -E 'tests passed, [0-9]+ tests failed out of [0-9]+' "$log" | tail -n 1 || true)
  total=$(sed -E 's/.* out of ([0-9]+).*/\1/' <<<"$line")
  fails=$(sed -E 's/.*, ([0-9]+) tests failed.*/\1/' <<<"$line")
  if [ -z "$line" ]; then total=1; fails=1; fi
  [ "$rc" -ne 0 ] && [ "$fails" -eq 0 ] && fails=1
  # The 64-bit build is where the fair-play promises are tested, as root and
  # as an unprivileged user: none of those tests may skip there.
  if [ "$name" = release ]; then
    local skipped
    skipped=$(grep -E '^ *[0-9]+ - .*\(Skipped\)' "$log" | grep -iE 'sandbox|hostile|nobody|unprivileged' || true)
    if [ -n "$skipped" ]; then
      echo "$name: fair-play tests skipped, which counts as failed:"
      echo "$skipped"
      fails=$((fails + $(wc -l <<<"$skipped")))
    fi
  fi
  passed=$((passed + total - fails))
  failed=$((failed + fails))
  phase ""
}

# The 64-bit build is a Release one (-O3), where some warnings appear that -O2
# does not show; installed into /usr, it is also the Debian package's build.
start_build release -DCMAKE_BUILD_TYPE=Release -DGLIMMO_WERROR=ON -DCMAKE_INSTALL_PREFIX=/usr
# The sanitizers on an unoptimised Debug build. (At -O1 they would run faster,
# but GCC 12 then warns falsely of uninitialised values inside <regex> and
# <functional>, which warnings as errors cannot take.) Line tables (-g1) are
# all that the sanitizers' reports need, at a third less compile time than -g.
sanitize_options=(-DCMAKE_BUILD_TYPE=Debug -DCMAKE_CXX_FLAGS_DEBUG=-g1 -DGLIMMO_WERROR=ON
                  -DGLIMMO_SANITIZE=ON -DGLIMMO_BUILD_BENCH=OFF)
# The 32-bit build is a Release one too, without debug information, which
# would double its compile time.
m32_options=(-DCMAKE_BUILD_TYPE=Release -DGLIMMO_WERROR=ON -DGLIMMO_M32=ON -DGLIMMO_BUILD_BENCH=OFF)

release_built=no
if finish_build release; then
  release_built=yes
  start_build sanitize "${sanitize_options[@]}"
  test_config release
else
  start_build sanitize "${sanitize_options[@]}"
fi
if finish_build sanitize; then
  start_build m32 "${m32_options[@]}"
  test_config sanitize
else
  start_build m32 "${m32_options[@]}"
fi
fuzz_build=no
if [ -f tests/fuzz/run.sh ]; then
  fuzz_build=yes
  mkdir -p build/fuzz
  setsid chrt --idle 0 bash tests/fuzz/run.sh "$root/build/fuzz" build >build/fuzz.log 2>&1 &
  build_pid[fuzz]=$!
  build_start[fuzz]=$SECONDS
fi
if finish_build m32; then
  test_config m32
fi

# Every example of the README, against the Release build installed into a
# home whose path holds a space.
phase "readme"
if [ "$release_built" = yes ] && bash tests/readme/run.sh "$root/build/release"; then
  passed=$((passed + 1))
else
  echo "readme: an example of README.md did not do what it shows (the diff above)"
  failed=$((failed + 1))
fi

# The Debian package, made from the tested Release build and played from a
# temporary root.
phase "package"
if [ "$release_built" = yes ] && bash scripts/test-package.sh "$root/build/release"; then
  passed=$((passed + 1))
else
  failed=$((failed + 1))
fi
phase ""

if [ "$fuzz_build" = yes ] && finish_build fuzz; then
  phase "fuzz"
  if bash tests/fuzz/run.sh "$root/build/fuzz" run; then passed=$((passed + 1)); else failed=$((failed + 1)); fi
fi

phase ""
echo "=== all tests, without the installs: $((SECONDS - tests_start)) s"
echo "total: $passed passed, $failed failed"
[ "$failed" -eq 0 ]
