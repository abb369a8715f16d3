/* A program that only execs the program named by its arguments: run by the
 * judge in front of the player, it adds to a plain turn exactly what a
 * per-game sandbox's client cannot avoid, one static program's exec. The
 * turn's timeline (bench/turn_timeline.py) plays it as the floor of a
 * sandboxed turn. */

#define _POSIX_C_SOURCE 200809L

#include <stdio.h>
#include <unistd.h>

int main(int argc, char** argv) {
    if (argc < 2) {
        fputs("usage: exec_only PROGRAM [ARGUMENT...]\n", stderr);
        return 2;
    }
    execv(argv[1], argv + 1);
    perror(argv[1]);
    return 127;
}
