#!/bin/sh
# Stands in for the judge and never ends.
echo "started"
sleep 600
