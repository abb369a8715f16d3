#!/bin/sh
# Leaves a FIFO for vystup.txt, which a judge that opens it blindly waits on forever.
rm -f vystup.txt
mkfifo vystup.txt
