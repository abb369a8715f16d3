#ifndef GLIMMO_SANDBOX_TURN_CHANNEL_H
#define GLIMMO_SANDBOX_TURN_CHANNEL_H

/* One turn on the control channel of a per-game sandbox: what the client (run
 * on the host in place of the player's command) asks of the server inside the
 * sandbox, and its answer. Plain C, so that the client, a small C program, and
 * the server read the same layout. Both ends run on one machine: numbers are
 * in its own byte order.
 *
 * The request: a glimmo_turn_request, sent together with three descriptors
 * (SCM_RIGHTS) that become the command's standard input, output and error;
 * then the command line (run as /bin/sh -c runs it), the input file's name, the output
 * file's name and the input file's bytes.
 *
 * The answer, sent once the command and every process it started are gone: a
 * glimmo_turn_reply, then the output file's first line (up to and with its
 * first LF, the whole file when it has none). No answer at all when the turn
 * could not be run or the client went away. */

#include <stddef.h>
#include <stdint.h>
#include <string.h>

#define GLIMMO_TURN_REQUEST_MAGIC 0x676c7471u /* "glmq" */
#define GLIMMO_TURN_REPLY_MAGIC 0x676c7472u   /* "glmr" */
/* A file size that stands for "there is no such regular file". */
#define GLIMMO_TURN_NO_FILE UINT64_MAX
#define GLIMMO_TURN_DESCRIPTORS 3
#define GLIMMO_TURN_MAX_COMMAND (1u << 20)
#define GLIMMO_TURN_MAX_NAME 255u
#define GLIMMO_TURN_MAX_INPUT (1u << 20)
/* The status of a client whose turn could not be run: the sandbox's own
 * failure, as `glimmo sandbox` shows it. */
#define GLIMMO_TURN_FAILED_STATUS 125

struct glimmo_turn_request {
    uint32_t magic;
    uint32_t command_length;
    uint32_t input_name_length;
    uint32_t output_name_length;
    uint64_t input_size; /* GLIMMO_TURN_NO_FILE: the judge left none */
};

struct glimmo_turn_reply {
    uint32_t magic;
    int32_t status;       /* the command's exit status as a shell shows it */
    uint64_t output_size; /* GLIMMO_TURN_NO_FILE: the command left none */
};

/* What the client makes of the answer it gathered (`size` bytes at `answer`):
 * GLIMMO_TURN_ANSWERED with the reply in `reply` and the output file's line
 * after it (`*line_size` bytes), GLIMMO_TURN_UNANSWERED when it is too short
 * for a reply, GLIMMO_TURN_MISANSWERED when it is not one: another magic, a
 * line of another size than the reply gives, a status no shell shows. */
enum { GLIMMO_TURN_ANSWERED, GLIMMO_TURN_UNANSWERED, GLIMMO_TURN_MISANSWERED };

static inline int glimmo_turn_read_answer(const char* answer, size_t size,
                                          struct glimmo_turn_reply* reply, size_t* line_size) {
    if (size < sizeof *reply) {
        return GLIMMO_TURN_UNANSWERED;
    }
    memcpy(reply, answer, sizeof *reply);
    *line_size = size - sizeof *reply;
    if (reply->magic != GLIMMO_TURN_REPLY_MAGIC || reply->status < 0 || reply->status > 255 ||
        (reply->output_size != GLIMMO_TURN_NO_FILE && reply->output_size != *line_size)) {
        return GLIMMO_TURN_MISANSWERED;
    }
    return GLIMMO_TURN_ANSWERED;
}

#endif
