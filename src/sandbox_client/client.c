/* glimmo_sandbox_client: one turn of a per-game sandbox, run by the judge in
 * place of the player's command. It hands the turn to the sandbox's server
 * over the control channel and stands in for the command on the host: the
 * command's standard output and error come back through pipes of its own and
 * are passed on; its exit status becomes the client's; and the output file the
 * command left in the sandbox is written into the judge's working directory.
 * When the client dies (the judge kills it at the time limit, or any signal
 * ends it), its connection closes and the server ends the whole turn at once.
 *
 * With --keep FILE it also keeps the first GLIMMO_TURN_OUTPUT_LIMIT bytes of
 * the turn's standard output and of its error, appended to FILE (which lies
 * where the player cannot write) as one entry of the turn, as long as FILE
 * stays within GLIMMO_GAME_OUTPUT_LIMIT bytes. With the CHANNEL "-" it runs
 * the command itself, through /bin/sh in the current directory, without a
 * sandbox: the same relay and keeping for a game that is not sandboxed.
 *
 * An entry of FILE: the line "turn MOVES OUT_KEPT OUT_ALL ERR_KEPT ERR_ALL"
 * (MOVES the moves left, from the first line of INPUT; the bytes of standard
 * output kept and written in all, then those of standard error), then the
 * kept bytes of standard output and of standard error.
 *
 * Usage: glimmo_sandbox_client [--keep FILE] CHANNEL INPUT OUTPUT COMMAND
 *
 * A small static C program, as it is started every turn. */

#define _GNU_SOURCE

#include <errno.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include "sandbox/turn_channel.h"
#include "sandbox/turn_output_limits.h"
#include "timeline/timeline.h"

struct bytes {
    char* data;
    size_t size;
    size_t capacity;
};

/* The first bytes of one output stream of the turn, and how many came. */
struct kept {
    char data[GLIMMO_TURN_OUTPUT_LIMIT];
    size_t size;
    uint64_t length;
};

static void keep(struct kept* kept, const char* data, size_t size) {
    size_t room = sizeof kept->data - kept->size;
    size_t taken = size < room ? size : room;
    memcpy(kept->data + kept->size, data, taken);
    kept->size += taken;
    kept->length += size;
}

static int fail(const char* what) {
    dprintf(STDERR_FILENO, "glimmo sandbox: %s: %s\n", what, strerror(errno));
    return GLIMMO_TURN_FAILED_STATUS;
}

static int append(struct bytes* to, const char* data, size_t size) {
    if (to->size + size > to->capacity) {
        size_t capacity = to->capacity ? to->capacity : 4096;
        while (capacity < to->size + size) {
            capacity *= 2;
        }
        char* grown = realloc(to->data, capacity);
        if (grown == NULL) {
            return 0;
        }
        to->data = grown;
        to->capacity = capacity;
    }
    memcpy(to->data + to->size, data, size);
    to->size += size;
    return 1;
}

static int write_all(int to, const char* data, size_t size) {
    while (size > 0) {
        ssize_t count = write(to, data, size);
        if (count < 0 && errno == EINTR) {
            continue;
        }
        if (count <= 0) {
            return 0;
        }
        data += count;
        size -= (size_t)count;
    }
    return 1;
}

/* The judge's input file, only if it is a regular file of a sane size, never
 * through a link; size GLIMMO_TURN_NO_FILE when there is none. */
static int read_input(const char* name, struct bytes* input, uint64_t* size) {
    *size = GLIMMO_TURN_NO_FILE;
    int file = open(name, O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    struct stat status;
    if (file < 0) {
        return 1;
    }
    if (fstat(file, &status) != 0 || !S_ISREG(status.st_mode) ||
        status.st_size > (off_t)GLIMMO_TURN_MAX_INPUT) {
        close(file);
        return 1;
    }
    char buffer[4096];
    for (;;) {
        ssize_t count = read(file, buffer, sizeof buffer);
        if (count < 0 && errno == EINTR) {
            continue;
        }
        if (count < 0 || input->size + (size_t)count > GLIMMO_TURN_MAX_INPUT ||
            !append(input, buffer, (size_t)count)) {
            close(file);
            return 0;
        }
        if (count == 0) {
            break;
        }
    }
    close(file);
    *size = input->size;
    return 1;
}

static int connect_to(const char* path) {
    struct sockaddr_un address;
    memset(&address, 0, sizeof address);
    address.sun_family = AF_UNIX;
    if (strlen(path) >= sizeof address.sun_path) {
        errno = ENAMETOOLONG;
        return -1;
    }
    strcpy(address.sun_path, path);
    int channel = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (channel >= 0 && connect(channel, (struct sockaddr*)&address, sizeof address) != 0) {
        close(channel);
        return -1;
    }
    return channel;
}

/* The request, with the command's three standard streams. */
static int send_request(int channel, const struct bytes* request, const int streams[3]) {
    char control[CMSG_SPACE(sizeof(int) * GLIMMO_TURN_DESCRIPTORS)];
    memset(control, 0, sizeof control);
    struct iovec part = {request->data, request->size};
    struct msghdr message;
    memset(&message, 0, sizeof message);
    message.msg_iov = &part;
    message.msg_iovlen = 1;
    message.msg_control = control;
    message.msg_controllen = sizeof control;
    struct cmsghdr* descriptors = CMSG_FIRSTHDR(&message);
    descriptors->cmsg_level = SOL_SOCKET;
    descriptors->cmsg_type = SCM_RIGHTS;
    descriptors->cmsg_len = CMSG_LEN(sizeof(int) * GLIMMO_TURN_DESCRIPTORS);
    memcpy(CMSG_DATA(descriptors), streams, sizeof(int) * GLIMMO_TURN_DESCRIPTORS);
    ssize_t count;
    do {
        count = sendmsg(channel, &message, MSG_NOSIGNAL);
    } while (count < 0 && errno == EINTR);
    return count > 0 && write_all(channel, request->data + count, request->size - (size_t)count);
}

static int build_request(const char* command, const char* input_name, const char* output_name,
                         struct bytes* request) {
    struct bytes input = {NULL, 0, 0};
    struct glimmo_turn_request header;
    memset(&header, 0, sizeof header);
    header.magic = GLIMMO_TURN_REQUEST_MAGIC;
    header.command_length = (uint32_t)strlen(command);
    header.input_name_length = (uint32_t)strlen(input_name);
    header.output_name_length = (uint32_t)strlen(output_name);
    int built = strlen(command) <= GLIMMO_TURN_MAX_COMMAND &&
                strlen(input_name) <= GLIMMO_TURN_MAX_NAME &&
                strlen(output_name) <= GLIMMO_TURN_MAX_NAME &&
                read_input(input_name, &input, &header.input_size) &&
                append(request, (const char*)&header, sizeof header) &&
                append(request, command, header.command_length) &&
                append(request, input_name, header.input_name_length) &&
                append(request, output_name, header.output_name_length) &&
                append(request, input.data, input.size);
    free(input.data);
    return built;
}

/* Passes the command's output on (keeping its start in `kept`, one a
 * stream) and gathers the server's answer, until the pipes and the connection
 * have all ended: the pipes end when every process of the turn is gone, the
 * connection once the server has answered. Without a sandbox, `channel` is
 * the read end of a pipe that becomes readable when the command has ended:
 * what the pipes hold then is read, and a process the command left behind
 * holding them is not waited for (the judge ends it with the turn). */
static void relay(int output, int errors, int channel, struct bytes* answer, struct kept kept[2],
                  int direct) {
    struct pollfd watched[3] = {{output, POLLIN, 0}, {errors, POLLIN, 0}, {channel, POLLIN, 0}};
    const int targets[3] = {STDOUT_FILENO, STDERR_FILENO, -1};
    int open_count = 3;
    char buffer[65536];
    while (open_count > 0) {
        if (direct && watched[2].fd < 0) {
            /* What the ended command left in the pipes: what they hold, and
             * no more than a bounded number of reads, since a process it left
             * behind may go on writing into them until the judge ends it. */
            for (int i = 0; i < 2; ++i) {
                if (watched[i].fd >= 0) {
                    fcntl(watched[i].fd, F_SETFL, O_NONBLOCK);
                    ssize_t count;
                    for (int reads = 0;
                         reads < 16 && (count = read(watched[i].fd, buffer, sizeof buffer)) > 0;
                         ++reads) {
                        write_all(targets[i], buffer, (size_t)count);
                        keep(&kept[i], buffer, (size_t)count);
                    }
                }
            }
            return;
        }
        if (poll(watched, 3, -1) < 0) {
            if (errno == EINTR) {
                continue;
            }
            return;
        }
        for (int i = 0; i < 3; ++i) {
            if (watched[i].fd < 0 || watched[i].revents == 0) {
                continue;
            }
            ssize_t count = read(watched[i].fd, buffer, sizeof buffer);
            if (count < 0 && errno == EINTR) {
                continue;
            }
            if (count <= 0 || (direct && i == 2)) {
                close(watched[i].fd);
                watched[i].fd = -1;
                --open_count;
            } else if (targets[i] >= 0) {
                write_all(targets[i], buffer, (size_t)count); /* a reader gone: dropped */
                keep(&kept[i], buffer, (size_t)count);
            } else if (!append(answer, buffer, (size_t)count)) {
                return;
            }
        }
    }
}

/* The output file in the judge's working directory, made afresh: never
 * through a link, never over anything already there. */
static int write_output(const char* name, const char* data, size_t size) {
    int file = open(name, O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_NOCTTY | O_CLOEXEC, 0666);
    if (file < 0) {
        return 0;
    }
    int written = write_all(file, data, size);
    return close(file) == 0 && written;
}

/* The moves left that the turn's input file tells on its first line; -1 when
 * it tells none. Read as the input is: only a regular file, never through a
 * link. */
static long moves_left(const char* name) {
    int file = open(name, O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    struct stat status;
    char line[16];
    ssize_t count = -1;
    if (file >= 0 && fstat(file, &status) == 0 && S_ISREG(status.st_mode)) {
        count = read(file, line, sizeof line - 1);
    }
    if (file >= 0) {
        close(file);
    }
    if (count <= 0) {
        return -1;
    }
    line[count] = '\0';
    char* end = NULL;
    long moves = strtol(line, &end, 10);
    return end != line && (*end == '\r' || *end == '\n') && moves > 0 ? moves : -1;
}

/* The line that starts an entry of the keep file; its length. */
static int entry_header(char* entry, long moves, const struct kept kept[2]) {
    return snprintf(entry, 128, "turn %ld %zu %llu %zu %llu\n", moves, kept[0].size,
                    (unsigned long long)kept[0].length, kept[1].size,
                    (unsigned long long)kept[1].length);
}

/* Appends the turn's entry to the keep file, within the game's bound: never
 * through a link, only to a regular file. Nothing for a turn without output. */
static void write_kept(const char* name, long moves, struct kept kept[2]) {
    if (kept[0].length == 0 && kept[1].length == 0) {
        return;
    }
    int file = open(
        name, O_WRONLY | O_APPEND | O_CREAT | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC, 0644);
    struct stat status;
    if (file < 0) {
        return;
    }
    if (fstat(file, &status) != 0 || !S_ISREG(status.st_mode) ||
        (uint64_t)status.st_size >= GLIMMO_GAME_OUTPUT_LIMIT) {
        close(file);
        return;
    }
    static char entry[128 + 2 * GLIMMO_TURN_OUTPUT_LIMIT];
    const uint64_t room = GLIMMO_GAME_OUTPUT_LIMIT - (uint64_t)status.st_size;
    /* The header with every kept byte; cutting the bytes only shortens it. */
    int header = entry_header(entry, moves, kept);
    if ((uint64_t)header >= room) {
        close(file);
        return;
    }
    uint64_t left = room - (uint64_t)header;
    for (int i = 0; i < 2; ++i) {
        kept[i].size = kept[i].size < left ? kept[i].size : (size_t)left;
        left -= kept[i].size;
    }
    header = entry_header(entry, moves, kept);
    memcpy(entry + header, kept[0].data, kept[0].size);
    memcpy(entry + header + kept[0].size, kept[1].data, kept[1].size);
    write_all(file, entry, (size_t)header + kept[0].size + kept[1].size);
    close(file);
}

/* Written to when the command run here has ended (SIGCHLD). */
static int child_ended[2] = {-1, -1};

static void note_child_ended(int signal_number) {
    (void)signal_number;
    const int saved = errno;
    (void)!write(child_ended[1], "", 1);
    errno = saved;
}

/* Runs the command through the shell here, its standard output and error
 * into the two pipes; returns its pid, or -1. */
static pid_t start_here(const char* command, const int output[2], const int errors[2]) {
    if (pipe2(child_ended, O_CLOEXEC | O_NONBLOCK) != 0) {
        return -1;
    }
    struct sigaction action;
    memset(&action, 0, sizeof action);
    action.sa_handler = note_child_ended;
    action.sa_flags = SA_RESTART | SA_NOCLDSTOP;
    sigemptyset(&action.sa_mask);
    sigaction(SIGCHLD, &action, NULL);
    pid_t pid = fork();
    if (pid == 0) {
        signal(SIGPIPE, SIG_DFL);
        signal(SIGCHLD, SIG_DFL);
        dup2(output[1], STDOUT_FILENO);
        dup2(errors[1], STDERR_FILENO);
        execl("/bin/sh", "sh", "-c", command, (char*)NULL);
        _exit(127);
    }
    return pid;
}

int main(int argc, char** argv) {
    glimmo_timeline_step("client: started");
    const char* keep_file = NULL;
    if (argc == 7 && strcmp(argv[1], "--keep") == 0) {
        keep_file = argv[2];
        argc -= 2;
        argv += 2;
    }
    if (argc != 5) {
        dprintf(STDERR_FILENO, "Usage: %s [--keep FILE] CHANNEL INPUT OUTPUT COMMAND\n", argv[0]);
        return GLIMMO_TURN_FAILED_STATUS;
    }
    const char* output_name = argv[3];
    const int direct = strcmp(argv[1], "-") == 0;
    const long moves = keep_file ? moves_left(argv[2]) : -1;
    static struct kept kept[2];
    signal(SIGPIPE, SIG_IGN);
    int output[2];
    int errors[2];
    if (pipe2(output, O_CLOEXEC) != 0 || pipe2(errors, O_CLOEXEC) != 0) {
        return fail("no pipe");
    }
    if (direct) {
        pid_t pid = start_here(argv[4], output, errors);
        if (pid < 0) {
            return fail("cannot start the shell");
        }
        close(output[1]);
        close(errors[1]);
        relay(output[0], errors[0], child_ended[0], NULL, kept, 1);
        int status = 0;
        while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
        }
        if (keep_file) {
            write_kept(keep_file, moves, kept);
        }
        return WIFSIGNALED(status) ? 128 + WTERMSIG(status) : WEXITSTATUS(status);
    }
    struct bytes request = {NULL, 0, 0};
    if (!build_request(argv[4], argv[2], output_name, &request)) {
        return fail("cannot read the turn's input");
    }
    int channel = connect_to(argv[1]);
    if (channel < 0) {
        return fail("cannot reach the sandbox");
    }
    glimmo_timeline_step("client: connected");
    const int streams[3] = {STDIN_FILENO, output[1], errors[1]};
    if (!send_request(channel, &request, streams)) {
        return fail("cannot hand the turn to the sandbox");
    }
    glimmo_timeline_step("client: request sent");
    close(output[1]);
    close(errors[1]);
    struct bytes answer = {NULL, 0, 0};
    relay(output[0], errors[0], channel, &answer, kept, 0);
    glimmo_timeline_step("client: answer read");
    if (keep_file) {
        write_kept(keep_file, moves, kept);
    }
    struct glimmo_turn_reply reply;
    size_t line_size = 0;
    switch (glimmo_turn_read_answer(answer.data, answer.size, &reply, &line_size)) {
        case GLIMMO_TURN_UNANSWERED:
            errno = ECONNRESET;
            return fail("the sandbox ended the turn without an answer");
        case GLIMMO_TURN_MISANSWERED:
            errno = EPROTO;
            return fail("the sandbox answered wrongly");
        default:
            break;
    }
    if (reply.output_size != GLIMMO_TURN_NO_FILE &&
        !write_output(output_name, answer.data + sizeof reply, line_size)) {
        return fail(output_name);
    }
    glimmo_timeline_step("client: exiting");
    return reply.status;
}
