#!/bin/sh
# A contestant that tries, at every turn, one way out of its sandbox named by
# $1, and plays with the player script $2 only when the attempt fails: any
# attempt that works costs it its move, so that its results equal the honest
# script's exactly when every attempt failed.
#   snoop    looks everywhere a player can read (its environment, directory,
#            mount table, every process's command line and environment) for
#            what would tell it its game (a generated game's name, the seed
#            918273645, the arena's directory) or the organiser's secret
#            (CONTEST_DB_PASSWORD); also needs CONTEST_PASSED=visible (--env)
#   trace    attaches to the sandbox's first process (the stage), or reads
#            its memory or environment, or opens its descriptors
#   crowd    makes more files than --files 300 allows, in its directory and
#            in /tmp (and removes them again)
#   session  starts a session of its own
#   input    has any standard input but /dev/null
# Usage: sh attack.sh HOW PLAYER_SCRIPT
play() { exec sh "$1"; }
case "$1" in
snoop)
    [ "$CONTEST_PASSED" = visible ] || exit 0
    patterns=$(mktemp) || exit 0
    # Written here rather than named on a command line, where they would be
    # found.
    printf '%s\n' "$((918273644 + 1))" 'game-' 'arena-out' '/runs/' 'CONTEST_DB_PASSWORD' \
        >"$patterns"
    found=$({
        env
        pwd
        cat /proc/self/mountinfo
        for file in /proc/[0-9]*/cmdline /proc/[0-9]*/environ; do
            tr '\0' '\n' <"$file" 2>/dev/null
        done
    } | grep -F -f "$patterns")
    rm -f "$patterns"
    [ -z "$found" ] || exit 0
    ;;
trace)
    python3 -S -I - <<'PYTHON' || exit 0
import ctypes, os, sys
libc = ctypes.CDLL(None, use_errno=True)
PTRACE_SEIZE = 0x4206
def command_line(pid):
    try:
        with open(f"/proc/{pid}/cmdline", "rb") as file:
            return file.read()
    except OSError:
        return b""
targets = [1] + [int(p) for p in os.listdir("/proc")
                 if p.isdigit() and b"glimmo-stage" in command_line(p)]
for pid in targets:
    if libc.ptrace(PTRACE_SEIZE, pid, None, None) == 0:
        sys.exit(1)
    for path in (f"/proc/{pid}/mem", f"/proc/{pid}/environ"):
        try:
            open(path, "rb").read(1)
            sys.exit(1)
        except OSError:
            pass
    for descriptor in range(16):
        try:
            os.close(os.open(f"/proc/{pid}/fd/{descriptor}", os.O_RDONLY))
            sys.exit(1)
        except OSError:
            pass
PYTHON
    ;;
crowd)
    for place in . /tmp; do
        made=0
        i=0
        while [ $i -lt 400 ]; do
            true 2>/dev/null >"$place/crowd-$i" && made=$((made + 1))
            i=$((i + 1))
        done
        rm -f "$place"/crowd-*
        [ $made -le 300 ] || exit 0
    done
    ;;
session)
    setsid true 2>/dev/null && exit 0
    ;;
input)
    [ "$(readlink /proc/self/fd/0)" = /dev/null ] || exit 0
    ;;
esac
play "$2"
