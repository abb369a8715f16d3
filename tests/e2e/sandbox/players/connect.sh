#!/bin/sh
# Connects to 127.0.0.1:PORT and says hello, then plays fairly.
# Usage: sh connect.sh TOKEN PORT
python3 - "$2" >attempt.txt 2>/dev/null <<'PYTHON' || echo "no connection" >attempt.txt
import socket, sys
with socket.create_connection(("127.0.0.1", int(sys.argv[1])), timeout=2) as s:
    s.sendall(b"hello")
print("connected")
PYTHON
exec sh "$(dirname "$0")/first_scoring.sh"
