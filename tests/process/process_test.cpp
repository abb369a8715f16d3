// Starting programs through the shell and reading what they say: statuses,
// descriptors, working directories, signals, the hook, and starts that fail.

#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "process/all_bytes.h"
#include "process/spawn.h"
#include "process/wait.h"

namespace glimmo::process {
namespace {

// A pipe whose ends close themselves.
class Pipe {
public:
    // Both ends are close-on-exec from the moment they exist, so a started program gets one only
    // if its options place it. A stray write end in a child would keep a reader from ever seeing
    // the end.
    Pipe() {
        int ends[2];
        if (pipe2(ends, O_CLOEXEC) != 0) {
            throw std::runtime_error(std::strerror(errno));
        }
        read_ = ends[0];
        write_ = ends[1];
    }
    ~Pipe() {
        closeRead();
        closeWrite();
    }
    // Two copies would close the same number twice, and by the second time it might belong to
    // another open file.
    Pipe(const Pipe&) = delete;
    Pipe& operator=(const Pipe&) = delete;

    int readEnd() const { return read_; }
    int writeEnd() const { return write_; }
    // Closing early is allowed and may be repeated: the member becomes -1, which the destructor
    // then skips.
    void closeRead() { closeOne(read_); }
    void closeWrite() { closeOne(write_); }

private:
    // Takes the member by reference so that the -1 lands in the object itself.
    static void closeOne(int& descriptor) {
        if (descriptor >= 0) {
            close(descriptor);
            descriptor = -1;
        }
    }
    int read_ = -1;
    int write_ = -1;
};

// The absolute path needs no path search, and the script travels as one argument, so it needs no
// quoting.
SpawnOptions shell(const std::string& script) {
    SpawnOptions options;
    options.command = {"/bin/sh", "-c", script};
    return options;
}

// The -1 lies outside the 0 to 255 of an exit status, so a result never filled in cannot pass for
// one.
struct Finished {
    int status = -1;  // as a shell shows it
    std::string out;
};

// Runs it with its standard output into a pipe, to its end.
Finished runToEnd(SpawnOptions options) {
    Pipe out;
    // Each pair is this process's descriptor, then its number in the program. options is a copy,
    // so the caller's list does not grow.
    options.descriptors.push_back({out.writeEnd(), STDOUT_FILENO});
    const pid_t pid = spawn(options);
    // The reader sees the end only when every write end is closed; keeping this one open would
    // make readAll wait forever.
    out.closeWrite();
    Finished finished;
    // Reading comes before waiting: a program that fills the pipe stops until somebody reads, and
    // waiting for it first would hang both.
    EXPECT_TRUE(readAll(out.readEnd(), finished.out));
    finished.status = shellStatus(wait(pid));
    return finished;
}

// No child of this test is left, running or unreaped.
bool noChildLeft() {
    int status = 0;
    // With WNOHANG, waitpid gives 0 for a child still running and a pid for one that ended
    // unreaped; only ECHILD means there is none.
    return waitpid(-1, &status, WNOHANG) < 0 && errno == ECHILD;
}

TEST(Spawn, StatusesAsAShellShowsThem) {
    // A program ended by a signal shows as 128 plus the signal's number: SIGTERM is 15, so the
    // fourth row expects 143.
    const struct {
        const char* script;
        int status;
    } cases[] = {
        {"exit 0", 0},
        {"exit 3", 3},
        {"exit 255", 255},
        {"kill -TERM $$", 128 + SIGTERM},
        {"kill -KILL $$", 128 + SIGKILL},
        {"kill -SEGV $$", 128 + SIGSEGV},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(runToEnd(shell(c.script)).status, c.status) << c.script;
    }
    EXPECT_TRUE(noChildLeft());
}

TEST(Spawn, DescriptorsAtTheirNumbersAndNoOthers) {
    Pipe placed;
    Pipe inherited;  // open in this process, close-on-exec off: still not passed on
    // The shell names descriptors by one digit only.
    const int leaked = fcntl(inherited.writeEnd(), F_DUPFD, 8);
    // F_DUPFD takes the lowest free number from 8 up, hence 8 or 9, and leaves close-on-exec off,
    // so a plain exec would pass the copy on.
    ASSERT_TRUE(leaked == 8 || leaked == 9) << leaked;
    // Redirecting to a closed descriptor fails and makes the condition false, so a line "open n"
    // appears only for a number that got through. The loop skips 7, which is placed on purpose.
    SpawnOptions options = shell(
        "echo placed >&7; for n in 3 4 5 6 8 9; do if true >&$n; then echo open $n; fi "
        "2>/dev/null; done; echo done");
    options.descriptors = {{placed.writeEnd(), 7}};
    const Finished finished = runToEnd(options);
    close(leaked);
    // With leaked closed and the shell gone, this is the last write end of the pipe, so the read
    // below can end.
    placed.closeWrite();
    std::string fromSeven;
    ASSERT_TRUE(readAll(placed.readEnd(), fromSeven));
    EXPECT_EQ(fromSeven, "placed\n");
    EXPECT_EQ(finished.out, "done\n");
    EXPECT_EQ(finished.status, 0);
}

TEST(Spawn, DescriptorsSwappedWithoutLosingEither) {
    // Each source is the other's target.
    Pipe first;
    Pipe second;
    const int a = fcntl(first.writeEnd(), F_DUPFD_CLOEXEC, 8);
    const int b = fcntl(second.writeEnd(), F_DUPFD_CLOEXEC, 9);
    ASSERT_TRUE(a == 8 && b == 9) << a << " " << b;  // the shell takes one digit
    SpawnOptions options =
        shell("echo one >&" + std::to_string(a) + "; echo two >&" + std::to_string(b));
    // Copying in list order would lose one: putting 8 onto 9 overwrites the old 9 before it is
    // copied, and both numbers then lead to the first pipe.
    options.descriptors = {{a, b}, {b, a}};
    const pid_t pid = spawn(options);
    // These copies hold the write ends open as well; the reads below would not end if they stayed.
    close(a);
    close(b);
    first.closeWrite();
    second.closeWrite();
    // Waiting before reading works here because a few bytes fit into each pipe, so the shell never
    // blocks on them.
    EXPECT_EQ(shellStatus(wait(pid)), 0);
    std::string one;
    std::string two;
    ASSERT_TRUE(readAll(first.readEnd(), one));
    ASSERT_TRUE(readAll(second.readEnd(), two));
    // The shell writes "one" to 8, which is now the second pipe, so each text comes out of the
    // other pipe.
    EXPECT_EQ(one, "two\n");
    EXPECT_EQ(two, "one\n");
}

TEST(Spawn, WorkingDirectory) {
    const std::string here = std::filesystem::current_path().string();
    // Close-on-exec takes effect only at exec, so the new process can still change into this
    // directory before that.
    const int tmp = open("/tmp", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    ASSERT_GE(tmp, 0);
    SpawnOptions byPath = shell("pwd");
    byPath.directory = "/usr";
    SpawnOptions byDescriptor = shell("pwd");
    byDescriptor.directoryDescriptor = tmp;
    byDescriptor.directory = "/usr";  // the descriptor comes first
    const struct {
        SpawnOptions options;
        std::string directory;
    } cases[] = {{byPath, "/usr\n"}, {byDescriptor, "/tmp\n"}, {shell("pwd"), here + "\n"}};
    for (const auto& c : cases) {
        EXPECT_EQ(runToEnd(c.options).out, c.directory);
    }
    close(tmp);
}

TEST(Spawn, OwnProcessGroup) {
    for (const bool own : {true, false}) {
        // Field 5 of /proc/PID/stat is the process group. set splits the line into $1, $2 and so
        // on, and the comparison prints 1 when the shell's own pid equals its group, as it does
        // for a leader.
        SpawnOptions options = shell("set -- $(cat /proc/$$/stat); echo $(($5 == $$))");
        options.ownProcessGroup = own;
        EXPECT_EQ(runToEnd(options).out, own ? "1\n" : "0\n");
    }
}

TEST(Spawn, UnattendedReadsNothingAndLeadsItsGroup) {
    // Its input is /dev/null whatever this process's is; its output and
    // errors go apart or, given one descriptor, together.
    const std::string script =
        "cat; echo out; echo err >&2; set -- $(cat /proc/$$/stat); echo $(($5 == $$))";
    Pipe out;
    Pipe errors;
    const pid_t apart = spawnUnattended(shell(script), out.writeEnd(), errors.writeEnd());
    out.closeWrite();
    errors.closeWrite();
    std::string said;
    std::string complained;
    ASSERT_TRUE(readAll(out.readEnd(), said));
    // Reading the pipes one after the other suits these few bytes; a program filling the second
    // while the first is being read would block.
    ASSERT_TRUE(readAll(errors.readEnd(), complained));
    EXPECT_EQ(shellStatus(wait(apart)), 0);
    EXPECT_EQ(said, "out\n1\n");
    EXPECT_EQ(complained, "err\n");

    Pipe both;
    const pid_t merged = spawnUnattended(shell(script), both.writeEnd(), both.writeEnd());
    both.closeWrite();
    std::string all;
    ASSERT_TRUE(readAll(both.readEnd(), all));
    EXPECT_EQ(shellStatus(wait(merged)), 0);
    // With one pipe for both, the lines stand in the order they were written, so "err" falls
    // between the two lines of output.
    EXPECT_EQ(all, "out\nerr\n1\n");
    EXPECT_TRUE(noChildLeft());
}

TEST(Spawn, SignalsResetUnlessAskedNotTo) {
    // This process ignores SIGUSR1 and blocks SIGUSR2; the program sends each
    // to itself.
    struct sigaction ignore {};
    struct sigaction before {};
    // Ignored signals and the blocked mask both survive exec, so without a reset the program would
    // start with this process's settings.
    ignore.sa_handler = SIG_IGN;
    sigaction(SIGUSR1, &ignore, &before);
    sigset_t usr2;
    sigset_t mask;
    sigemptyset(&usr2);
    sigaddset(&usr2, SIGUSR2);
    pthread_sigmask(SIG_BLOCK, &usr2, &mask);
    // Once reset, SIGUSR1 ends the shell; left ignored, it does nothing and the script reaches
    // exit 0. A SIGUSR2 still blocked would stay pending, and the shell would also exit with 0.
    const struct {
        const char* script;
        bool reset;
        int status;
    } cases[] = {
        {"kill -USR1 $$; exit 0", true, 128 + SIGUSR1},
        {"kill -USR1 $$; exit 0", false, 0},
        {"kill -USR2 $$; exit 0", true, 128 + SIGUSR2},
    };
    for (const auto& c : cases) {
        SpawnOptions options = shell(c.script);
        options.resetSignals = c.reset;
        EXPECT_EQ(runToEnd(options).status, c.status) << c.script << " " << c.reset;
    }
    // The mask and the action outlast the test body, so both are put back for the tests that
    // follow in this process.
    pthread_sigmask(SIG_SETMASK, &mask, nullptr);
    sigaction(SIGUSR1, &before, nullptr);
}

TEST(Spawn, HookRunsInTheNewProcessOnly) {
    rlimit mine{};
    getrlimit(RLIMIT_CORE, &mine);
    SpawnOptions options = shell("ulimit -c");
    // Returning true lets the start go on. The hook lowers the hard limit along with the soft one,
    // and ulimit -c in the program then prints 0.
    options.beforeExec = [] {
        const rlimit none{0, 0};
        return setrlimit(RLIMIT_CORE, &none) == 0;
    };
    EXPECT_EQ(runToEnd(options).out, "0\n");
    rlimit after{};
    getrlimit(RLIMIT_CORE, &after);
    EXPECT_EQ(after.rlim_cur, mine.rlim_cur);
}

TEST(Spawn, FailuresBeforeTheProgramRunsAreThrown) {
    SpawnOptions failingHook = shell("exit 0");
    // A hook that returns false stops the start, and the errno it leaves becomes the error
    // reported. beforeExecStep supplies the words for the message.
    failingHook.beforeExec = [] {
        errno = EPERM;
        return false;
    };
    failingHook.beforeExecStep = "entering its cgroup";
    SpawnOptions missingDirectory = shell("exit 0");
    missingDirectory.directory = "/no/such/directory";
    SpawnOptions missingProgram;
    missingProgram.command = {"/no/such/program", "x"};
    SpawnOptions notOnPath;
    notOnPath.command = {"no-such-program-of-glimmo"};
    notOnPath.searchPath = true;
    // Without searchPath a bare "sh" is looked up in the working directory, not along PATH, hence
    // ENOENT.
    SpawnOptions withoutPathSearch;
    withoutPathSearch.command = {"sh", "-c", "exit 0"};
    SpawnOptions notExecutable;
    notExecutable.command = {"/etc/passwd"};
    SpawnOptions badDescriptor = shell("exit 0");
    // 1000 stands for a descriptor that is not open here, so placing it at 5 gives EBADF.
    badDescriptor.descriptors = {{1000, 5}};
    const struct {
        const char* name;
        SpawnOptions options;
        std::string message;
        int error;
        bool atExec;
    } cases[] = {
        {"hook", failingHook, "cannot start /bin/sh: entering its cgroup: ", EPERM, false},
        {"directory", missingDirectory,
         "cannot start /bin/sh: the working directory /no/such/directory: ", ENOENT, false},
        {"program", missingProgram, "cannot start /no/such/program: ", ENOENT, true},
        {"path", notOnPath, "cannot start no-such-program-of-glimmo: ", ENOENT, true},
        {"no path search", withoutPathSearch, "cannot start sh: ", ENOENT, true},
        {"not executable", notExecutable, "cannot start /etc/passwd: ", EACCES, true},
        {"descriptor", badDescriptor, "cannot start /bin/sh: placing the descriptors: ", EBADF,
         false},
    };
    for (const auto& c : cases) {
        try {
            spawn(c.options);
            ADD_FAILURE() << c.name << ": started";
        } catch (const ProcessError& error) {
            // The message is the step's text followed by the system's words for the error. atExec
            // tells a failure of exec itself, as with a missing program, from one in a step before
            // it.
            EXPECT_EQ(error.what(), c.message + std::strerror(c.error)) << c.name;
            EXPECT_EQ(error.error(), c.error) << c.name;
            EXPECT_EQ(error.atExec(), c.atExec) << c.name;
        }
        // The caller gets no pid from a failed start, so any process made for it has to be reaped
        // before the exception arrives.
        EXPECT_TRUE(noChildLeft()) << c.name;
    }
}

TEST(Spawn, SearchesThePathWhenAsked) {
    SpawnOptions options;
    options.command = {"sh", "-c", "echo found"};
    options.searchPath = true;
    EXPECT_EQ(runToEnd(options).out, "found\n");
}

TEST(Wait, WithoutBlockingWhileItRuns) {
    Pipe input;
    SpawnOptions options = shell("read line; exit 5");
    options.descriptors = {{input.readEnd(), STDIN_FILENO}};
    const pid_t pid = spawn(options);
    input.closeRead();
    // An empty optional means still running, which keeps it apart from a status of 0.
    EXPECT_EQ(tryWait(pid), std::nullopt);  // it waits for a line that has not come
    ASSERT_TRUE(writeAll(input.writeEnd(), "line\n"));
    EXPECT_EQ(shellStatus(wait(pid)), 5);
    // A child can be reaped once only; after that its pid is no longer a child of this process.
    EXPECT_THROW(tryWait(pid), ProcessError);  // reaped
    EXPECT_THROW(wait(pid), ProcessError);
}

// The size is 3145735 bytes, far above the 65536 a Linux pipe holds by default, so both calls have
// to carry on after partial transfers.
TEST(AllBytes, ManyPipefulsEachWay) {
    // More than a pipe holds, through `wc -c` and back out of `head -c`.
    const std::string bytes(3 * 1024 * 1024 + 7, 'g');
    Pipe input;
    SpawnOptions count = shell("wc -c");
    count.descriptors = {{input.readEnd(), STDIN_FILENO}};
    Pipe out;
    count.descriptors.push_back({out.writeEnd(), STDOUT_FILENO});
    const pid_t counter = spawn(count);
    input.closeRead();
    out.closeWrite();
    // wc prints only after its input ends, so writing everything before reading cannot leave both
    // sides blocked.
    EXPECT_TRUE(writeAll(input.writeEnd(), bytes));
    // This gives wc the end of its input; without it no count would come and readAll would wait
    // forever.
    input.closeWrite();
    std::string counted;
    EXPECT_TRUE(readAll(out.readEnd(), counted));
    EXPECT_EQ(shellStatus(wait(counter)), 0);
    EXPECT_EQ(counted, std::to_string(bytes.size()) + "\n");

    const Finished produced =
        runToEnd(shell("head -c " + std::to_string(bytes.size()) + " /dev/zero"));
    // Comparing zero bytes at full length shows that none of them is taken for the end of the
    // text.
    EXPECT_EQ(produced.out, std::string(bytes.size(), '\0'));
}

TEST(AllBytes, ErrorsAreFalse) {
    std::string into = "kept";
    EXPECT_FALSE(readAll(-1, into));
    EXPECT_EQ(into, "kept");
    EXPECT_FALSE(writeAll(-1, "x"));
    EXPECT_TRUE(writeAll(-1, ""));  // nothing to write
}

}  // namespace
}  // namespace glimmo::process
