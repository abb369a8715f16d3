#!/usr/bin/env bash
# Builds the named builds one after another, at the lowest priority, while the
# test command tests the build before them; most of a test phase's time is spent
# waiting for players and their time limits, and these builds take the
# processors it leaves. NAME is a build of build-config.sh or "fuzz" (the fuzz
# targets, in build/fuzz). Each build's output goes to STATUS_DIR/NAME.log and,
# when it has ended, its exit status to STATUS_DIR/NAME.status.
#   setsid bash scripts/build-behind.sh STATUS_DIR NAME...
set -uo pipefail
cd "$(dirname "$0")/.."
status_dir=${1:?usage: build-behind.sh STATUS_DIR NAME...}
shift

# Every process started from here runs only when a processor would be idle
# (the idle scheduling policy, or nice 19 where that cannot be had): a test's
# process that wakes takes its processor at once. Where the kernel groups each
# session's processes for scheduling, the group's weight is the lowest too (the
# caller made this process a session of its own), so that a test's process in
# a session of its own also comes first.
chrt --idle -p 0 $$ >/dev/null 2>&1 || renice -n 19 -p $$ >/dev/null
echo 19 2>/dev/null >/proc/self/autogroup || true

for name in "$@"; do
  if [ "$name" = fuzz ]; then
    bash tests/fuzz/run.sh --build-only build/fuzz >"$status_dir/$name.log" 2>&1
  else
    bash scripts/build-config.sh "$name" >"$status_dir/$name.log" 2>&1
  fi
  echo $? >"$status_dir/$name.status.tmp"
  mv "$status_dir/$name.status.tmp" "$status_dir/$name.status"
done
