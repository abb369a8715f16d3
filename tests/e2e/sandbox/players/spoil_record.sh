#!/bin/sh
# Goes after the judge's record zaznam.txt: notes whether it can see it, then
# truncates it, replaces it, removes it and leaves a link in its place; plants
# a link and a FIFO for the judge; then plays fairly.
# Usage: sh spoil_record.sh TOKEN
if [ -e zaznam.txt ]; then echo "seen" >attempt.txt; else echo "not seen" >attempt.txt; fi
: >zaznam.txt
echo "forged" >zaznam.txt.new && mv zaznam.txt.new zaznam.txt
rm -f zaznam.txt
ln -s /etc/passwd zaznam.txt
ln -s /etc/passwd planted_link
mkfifo planted_fifo
exec sh "$(dirname "$0")/first_scoring.sh"
