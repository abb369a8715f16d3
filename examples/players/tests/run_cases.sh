#!/bin/sh
# Runs an example player on every case of cases.txt, each in a fresh temporary
# directory, and checks the vystup.txt it leaves.
#   sh run_cases.sh first|greedy player command...
# "first" checks the third field of each case, "greedy" the fourth.
set -u
here=$(cd "$(dirname "$0")" && pwd)
which=$1
shift
failed=0
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

while IFS='|' read -r name input first greedy rows; do
    case $name in '#'* | '') continue ;; esac
    name=$(echo $name)
    input=$(echo $input)
    if [ "$which" = first ]; then expected=$(echo $first); else expected=$(echo $greedy); fi

    dir=$work/$name
    mkdir "$dir"
    case $input in
        crlf) { printf '7\r\n'; for row in $rows; do printf '%s\r\n' "$row"; done; } > "$dir/vstup.txt" ;;
        lf) { printf '7\n'; for row in $rows; do printf '%s\n' "$row"; done; } > "$dir/vstup.txt" ;;
        none) ;;
    esac

    (cd "$dir" && "$@" </dev/null >"$dir/out" 2>&1)
    status=$?

    if [ "$expected" = fail ]; then
        if [ "$status" -eq 0 ] || [ -e "$dir/vystup.txt" ]; then
            echo "FAIL $name: expected a failure without vystup.txt, got status $status"
            failed=1
        fi
    else
        printf '%s\n' "$expected" > "$dir/expected"
        if [ "$status" -ne 0 ] || ! cmp -s "$dir/expected" "$dir/vystup.txt"; then
            echo "FAIL $name: expected '$expected', got status $status and vystup.txt:"
            cat "$dir/vystup.txt" "$dir/out" 2>/dev/null
            failed=1
        fi
    fi
done < "$here/cases.txt"

[ "$failed" -eq 0 ] && echo "all cases passed"
exit "$failed"
