#!/bin/sh
# Leaves no vystup.txt.
exit 0
