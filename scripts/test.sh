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

# The builds after the first are made behind the tests of the one before them
# (scripts/build-behind.sh), at the lowest priority; each waits here for its
# build. That process is stopped with the test command, whichever way it ends.
behind=$(mktemp -d)
builder=""
stop_builder() {
  if [ -n "$builder" ]; then
    kill -- -"$builder" 2>/dev/null || true
    wait "$builder" 2>/dev/null || true
  fi
  rm -rf "$behind"
}
trap stop_builder EXIT
trap 'exit 130' INT
trap 'exit 143' TERM

# Waits for a build made behind the tests and prints how it went; fails where
# it failed.
await_build() {
  local name=$1
  while [ ! -f "$behind/$name.status" ] && kill -0 "$builder" 2>/dev/null; do
    sleep 0.5
  done
  if [ "$(cat "$behind/$name.status" 2>/dev/null)" = 0 ]; then
    tail -n 1 "$behind/$name.log"
    return 0
  fi
  tail -n 60 "$behind/$name.log" 2>/dev/null || true
  return 1
}

# A configuration that does not build counts as failed; the others still run.
build_failed() {
  echo "$1: the build FAILED"
  failed=$((failed + 1))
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
  # Where a test program's cases run in shards (the sanitizers, 32-bit), its
  # passed cases are counted, not its shards.
  local shards cases
  shards=$(grep -cE '^ *[0-9]+/[0-9]+ Test +#[0-9]+: [^ ]+\.shard-[0-9]+ \.+ +Passed' "$log" || true)
  if [ "$shards" -gt 0 ]; then
    cases=$(grep -hoE '^\[  PASSED  \] [0-9]+ tests?' "$dir/Testing/Temporary/LastTest.log" |
              awk '{ n += $4 } END { print n + 0 }')
    echo "$name: $cases GoogleTest cases passed in $shards shards"
    total=$((total - shards + cases))
  fi
  passed=$((passed + total - fails))
  failed=$((failed + fails))
}

# The Release build (scripts/build-config.sh has each build's options), then
# the sanitizers' and the 32-bit build and the fuzz targets behind the tests.
phase "release: configure and build"
release_built=0
bash scripts/build-config.sh release && release_built=1
setsid bash scripts/build-behind.sh "$behind" sanitize m32 fuzz &
builder=$!
if [ "$release_built" = 1 ]; then test_config release; else build_failed release; fi
for name in sanitize m32; do
  phase "$name: wait for its build"
  if await_build "$name"; then test_config "$name"; else build_failed "$name"; fi
done

# Every example of the README, against the Release build installed into a
# home whose path holds a space.
phase "readme"
if [ -d build/release ] && bash tests/readme/run.sh "$root/build/release"; then
  passed=$((passed + 1))
else
  echo "readme: an example of README.md did not do what it shows (the diff above)"
  failed=$((failed + 1))
fi

# The Debian package, made from the tested Release build and played from a
# temporary root.
phase "package"
if bash scripts/test-package.sh "$root/build/release"; then
  passed=$((passed + 1))
else
  failed=$((failed + 1))
fi

phase "fuzz"
if await_build fuzz && bash tests/fuzz/run.sh "$root/build/fuzz"; then
  passed=$((passed + 1))
else
  failed=$((failed + 1))
fi

phase ""
echo "=== all tests, without the installs: $((SECONDS - tests_start)) s"
echo "total: $passed passed, $failed failed"
[ "$failed" -eq 0 ]
