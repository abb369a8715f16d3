#!/bin/sh
# Runs a test program as a user without privileges: as nobody when root starts
# it (the sandbox then takes its unprivileged path), as the caller otherwise.
# Usage: sh as_unprivileged.sh PROGRAM [ARGUMENT]...
if [ "$(id -u)" -eq 0 ]; then
    cd / && exec setpriv --reuid=65534 --regid=65534 --clear-groups \
        env HOME=/nonexistent TMPDIR=/tmp "$@"
fi
exec "$@"
