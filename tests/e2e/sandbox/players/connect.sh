#!/bin/sh
# Connects to 127.0.0.1:PORT and says hello, then plays fairly.
# Usage: sh connect.sh TOKEN PORT
if bash -c 'printf hello >"/dev/tcp/127.0.0.1/$1"' connect "$2" 2>/dev/null; then
    echo "connected" >attempt.txt
else
    echo "no connection" >attempt.txt
fi
exec sh "$(dirname "$0")/first_scoring.sh"
