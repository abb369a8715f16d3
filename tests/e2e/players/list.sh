#!/bin/sh
# Answers turn n with its n-th argument: "-" leaves no vystup.txt, "empty" leaves
# an empty one, any other argument becomes the file's text (backslash escapes
# such as \r and \n interpreted) followed by a line feed. The turn count is kept
# in the file tah of the working directory.
n=$(cat tah 2>/dev/null || echo 0)
n=$((n + 1))
echo "$n" > tah
[ "$n" -le "$#" ] || exit 0
shift $((n - 1))
case $1 in
    -) ;;
    empty) : > vystup.txt ;;
    *) printf '%b\n' "$1" > vystup.txt ;;
esac
