#ifndef GLIMMO_TIMELINE_TIMELINE_H
#define GLIMMO_TIMELINE_TIMELINE_H

/* The timeline of a turn, in a build made with -DGLIMMO_TIMELINE=ON (never a
 * release): each step of a turn, in the judge, the sandbox's client, its
 * server, the command's runner and any program that includes this header,
 * writes one line on its standard error,
 *
 *     glimmo-timeline SECONDS.NANOSECONDS PID STEP
 *
 * read on the one monotonic clock that every process of the machine shares,
 * in one write, so that lines of several processes never mix. In any other
 * build a step costs nothing and writes nothing. Plain C, as the client is; a
 * C file that includes it asks for the POSIX declarations (_POSIX_C_SOURCE or
 * _GNU_SOURCE) first. */

#ifdef GLIMMO_TIMELINE

#include <stdio.h>
#include <time.h>
#include <unistd.h>

static inline void glimmo_timeline_step(const char* step) {
    struct timespec now;
    char line[160];
    clock_gettime(CLOCK_MONOTONIC, &now);
    int length = snprintf(line, sizeof line, "glimmo-timeline %lld.%09ld %ld %s\n",
                          (long long)now.tv_sec, (long)now.tv_nsec, (long)getpid(), step);
    if (length > 0) {
        ssize_t written = write(STDERR_FILENO, line,
                                (size_t)length < sizeof line ? (size_t)length : sizeof line - 1);
        (void)written;
    }
}

#else

static inline void glimmo_timeline_step(const char* step) { (void)step; }

#endif

#endif
