#!/bin/sh
# Writes files whose names hold an escape sequence, a newline and the byte
# 0xFF, a directory whose name holds a tab (with a file in it), and one file
# with a plain name beside them, then plays fairly.
# Usage: sh bad_names.sh TOKEN
printf 'colour\n' >"$(printf 'bad\033[31m.txt')"
printf 'newline\n' >"$(printf 'two\nlines.txt')"
printf 'byte\n' >"$(printf 'byte\377.txt')"
mkdir "$(printf 'tab\tdirectory')"
printf 'inside\n' >"$(printf 'tab\tdirectory')/inside.txt"
printf 'plain\n' >"plain ñame.txt"
echo written >attempt.txt
exec sh "$(dirname "$0")/first_scoring.sh"
