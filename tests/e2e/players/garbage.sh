#!/bin/sh
# Answers with bytes that are no move at all.
printf '\377\376\001zbytecnosti \t\r\n1 1 2 1\n' > vystup.txt
