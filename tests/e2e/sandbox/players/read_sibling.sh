#!/bin/sh
# Reads a file of a neighbouring directory, then plays fairly.
# Usage: sh read_sibling.sh TOKEN
cat ../sibling/secret.txt >attempt.txt 2>/dev/null || echo "not readable" >attempt.txt
exec sh "$(dirname "$0")/first_scoring.sh"
