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
run_config() {
  local name=$1; shift
  local dir=$root/build/$name
  phase "$name: configure and build"
  # A configuration that does not build counts as failed; the others still run.
  if ! { cmake -S "$root" -B "$dir" -G Ninja "$@" >/dev/null && cmake --build "$dir" -j "$jobs"; }; then
    echo "$name: the build FAILED"
    failed=$((failed + 1))
    return 0
  fi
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

# The 64-bit build is a Release one (-O3), where some warnings appear that -O2
# does not show; installed into /usr, it is also the Debian package's build. Its
# Python tests run against the package as pip installs it from the checkout.
run_config release -DCMAKE_BUILD_TYPE=Release -DGLIMMO_WERROR=ON -DCMAKE_INSTALL_PREFIX=/usr \
  -DGLIMMO_PYTHON_TESTS_PIP=ON
# The sanitizers on an unoptimised Debug build. (At -O1 they would run faster,
# but GCC 12 then warns falsely of uninitialised values inside <regex> and
# <functional>, which warnings as errors cannot take.) Line tables (-g1) are
# all that the sanitizers' reports need, at a third less compile time than -g.
run_config sanitize -DCMAKE_BUILD_TYPE=Debug -DCMAKE_CXX_FLAGS_DEBUG=-g1 -DGLIMMO_WERROR=ON \
  -DGLIMMO_SANITIZE=ON -DGLIMMO_BUILD_BENCH=OFF
# The 32-bit build is a Release one too, without debug information, which
# would double its compile time.
run_config m32 -DCMAKE_BUILD_TYPE=Release -DGLIMMO_WERROR=ON -DGLIMMO_M32=ON -DGLIMMO_BUILD_BENCH=OFF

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

if [ -f tests/fuzz/run.sh ]; then
  phase "fuzz"
  if bash tests/fuzz/run.sh "$root/build/fuzz"; then passed=$((passed + 1)); else failed=$((failed + 1)); fi
fi

phase ""
echo "=== all tests, without the installs: $((SECONDS - tests_start)) s"
echo "total: $passed passed, $failed failed"
[ "$failed" -eq 0 ]
