#!/bin/sh
# Answers its argument, talks on both standard streams and exits with an error.
echo "hrac pise"
echo "hrac hlasi chybu" >&2
printf '%s\n' "$1" > vystup.txt
exit 3
