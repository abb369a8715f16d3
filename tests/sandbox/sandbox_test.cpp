/*
 * Runs shell scripts through runSandboxed and judges the sandbox by the exit status and by the
 * files left on the host. Most scripts check their surroundings from inside and end with 0 when
 * all held, or with a code that tells which check failed, so a status of 12 leads straight to its
 * line. A request that cannot be met ends in SandboxRefused instead of a status, and refusalOf
 * turns that into text. The working directory is not part of the request: it is the process's
 * current one, here the scratch directory.
 */
#include "sandbox/sandbox.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <string>

#include "support/scratch_directory.h"

namespace glimmo::sandbox {
namespace {

namespace fs = std::filesystem;

class RunSandboxed : public ScratchDirectoryTest {
protected:
    // A stand-in for bubblewrap that fails as it does where no user
    // namespace can be made.
    std::string failingBubblewrap() {
        const std::string path = (directory() / "failing_bwrap").string();
        writeFile(path,
                  "#!/bin/sh\necho 'bwrap: No permissions to create new namespace' >&2\nexit 1\n");
        fs::permissions(path, fs::perms::owner_all);
        return path;
    }

    // Leaves the limits, allowed paths and private names at their defaults; a test sets the ones
    // it is about on the result.
    static SandboxRequest requestFor(const std::string& script) {
        SandboxRequest request;
        request.command = {"/bin/sh", "-c", script};
        request.stageProgram = GLIMMO_PATH;
        return request;
    }
};

// Why runSandboxed refused the request; "" when it did not.
std::string refusalOf(const SandboxRequest& request) {
    try {
        runSandboxed(request);
    } catch (const SandboxRefused& refused) {
        // Another type of exception is not caught here and fails the test.
        return refused.what();
    }
    return "";
}

TEST_F(RunSandboxed, ExitStatusPassedOn) {
    const struct {
        std::string script;
        // Death by a signal is passed on as 128 plus its number, as a shell reports it: 143 for
        // SIGTERM, 137 for SIGKILL.
        int status;
    } cases[] = {
        {"exit 0", 0}, {"exit 7", 7}, {"kill -TERM $$", 128 + 15}, {"kill -KILL $$", 128 + 9}};
    for (const auto& c : cases) {
        EXPECT_EQ(runSandboxed(requestFor(c.script)), c.status) << c.script;
    }
}

TEST_F(RunSandboxed, SeesAndWritesOnlyWhatItMay) {
    // Lies in the host's temporary directory, so finding it from inside would mean that the host's
    // own directory shows through. The process id keeps test programs running at the same time
    // apart.
    const std::string hostTemporary =
        (fs::temp_directory_path() / ("glimmo-host-file-" + std::to_string(getpid()))).string();
    writeFile(hostTemporary, "host\n");
    const int status = runSandboxed(
        requestFor("echo made > made.txt || exit 10; touch /usr/x 2>/dev/null && exit 11; "
                   "for hidden in /home /root /run /var /sys " +
                   hostTemporary +
                   "; do [ -e $hidden ] && exit 12; done; echo temp > /tmp/t || exit 13; exit 0"));
    fs::remove(hostTemporary);
    EXPECT_EQ(status, 0);
    EXPECT_EQ(readFile("made.txt"), "made\n");
}

TEST_F(RunSandboxed, LimitsReachTheCommand) {
    // ulimit -v counts KiB, so 512 MiB reads as 524288; ulimit -f counts blocks of 512 bytes, so 3
    // MiB reads as 6144.
    SandboxRequest request = requestFor(
        "[ $(ulimit -v) = 524288 ] && [ $(ulimit -f) = 6144 ] || exit 20; "
        "head -c 4M /dev/zero > four; exit 0");
    request.limits = {512, 10, 3, 256};
    EXPECT_EQ(runSandboxed(request), 0);
    // head asks for 4 MiB and is stopped at the file limit of 3 MiB. The shell goes on to its exit
    // 0, and the cut file still comes back.
    EXPECT_EQ(fs::file_size("four"), 3u << 20);
}

TEST_F(RunSandboxed, RefusesWithoutRunningTheCommand) {
    // Each command given would create this file, so its absence shows that the refusal came before
    // the command was started.
    const std::string marker = (directory() / "ran").string();
    SandboxRequest noNamespaces = requestFor("touch " + marker);
    noNamespaces.bubblewrapPath = failingBubblewrap();
    SandboxRequest noBubblewrap = requestFor("touch " + marker);
    noBubblewrap.bubblewrapPath = (directory() / "missing").string();
    SandboxRequest missingAllowed = requestFor("touch " + marker);
    missingAllowed.allowedPaths = {"does/not/exist"};
    SandboxRequest noProcesses = requestFor("touch " + marker);
    // Zero and kMostProcesses + 1 lie just outside the two ends of the range, and both must give
    // the same message.
    noProcesses.limits.processes = 0;
    // One more than Linux can count with the sandbox's own processes.
    SandboxRequest tooManyProcesses = requestFor("touch " + marker);
    tooManyProcesses.limits.processes = kMostProcesses + 1;
    SandboxRequest noCommand;
    noCommand.stageProgram = GLIMMO_PATH;
    SandboxRequest tooMuchOnDisk = requestFor("touch " + marker);
    tooMuchOnDisk.limits.diskMib = 1;
    // 2 MiB in the working directory for all seven cases; the last one allows 1 MiB and is refused
    // for it.
    writeFile("two_mib", std::string(2 << 20, 'x'));

    const struct {
        const char* name;
        SandboxRequest request;
        std::string reason;
    } cases[] = {
        {"no namespaces", noNamespaces, "bubblewrap could not set it up"},
        {"no bubblewrap", noBubblewrap, "missing cannot be run"},
        {"missing allowed path", missingAllowed, "--allow does/not/exist: No such file"},
        {"no processes", noProcesses, "--processes must be from 1 to 4194301"},
        {"too many processes", tooManyProcesses, "--processes must be from 1 to 4194301"},
        {"no command", noCommand, "no command given"},
        {"too much on disk", tooMuchOnDisk, "holds more than the disk limit"},
    };
    for (const auto& c : cases) {
        const std::string err = refusalOf(c.request);
        // rfind with position 0 matches only at the very start, so this checks the prefix.
        EXPECT_EQ(err.rfind("glimmo sandbox: cannot make a sandbox: ", 0), 0u) << err;
        EXPECT_NE(err.find(c.reason), std::string::npos) << err;
        EXPECT_NE(err.find("the command was not run"), std::string::npos) << err;
        EXPECT_FALSE(fs::exists(marker)) << c.name;
    }
}

// The working directory inside is a copy; what the command leaves there comes
// back when it ends, but never a link, a FIFO or a private name, and nothing
// of the host that is not a regular file or a directory is read or touched.
TEST_F(RunSandboxed, WorkingDirectoryCopiedInAndBack) {
    writeFile("kept", "kept\n");
    writeFile("changed", "old\n");
    writeFile("removed", "removed\n");
    writeFile("record", "the judge's record\n");
    fs::create_directories("sub/deeper");
    writeFile("sub/deeper/inner", "inner\n");
    fs::create_symlink("/etc/hostname", "host_link");
    ASSERT_EQ(mkfifo("host_fifo", 0600), 0);
    // The first checks tell what was copied in. The script then changes, removes and creates
    // files, and puts links, a FIFO and a forged record where the copying back would meet them.
    // The subshell at the end outlives the script, and its writes must not reach the host.
    SandboxRequest request = requestFor(
        "[ -e record ] && exit 10; [ -e host_link ] || [ -e host_fifo ] && exit 11; "
        "[ \"$(cat sub/deeper/inner)\" = inner ] || exit 12; "
        "echo new > changed && rm removed && mkdir -p made/deep && echo made > made/deep/file; "
        "echo forged > record; ln -s /etc/passwd planted_link; mkfifo planted_fifo; "
        "rm sub/deeper/inner; ln -s /etc/passwd sub/deeper/inner; "
        "(sleep 0.3; echo late > kept; echo late > late) & exit 0");
    // A private name is held back both ways: the script must not find record, and the one it
    // forges must not replace the host's.
    request.privateNames = {"record"};
    ASSERT_EQ(runSandboxed(request), 0);
    EXPECT_EQ(readFile("kept"), "kept\n");
    EXPECT_EQ(readFile("changed"), "new\n");
    EXPECT_FALSE(fs::exists("removed"));
    EXPECT_EQ(readFile("made/deep/file"), "made\n");
    EXPECT_EQ(readFile("record"), "the judge's record\n");
    // sub/deeper/inner was a regular file on the host. Inside it gave way to a link, which does
    // not come back, so the name is gone altogether.
    for (const char* absent : {"planted_link", "planted_fifo", "sub/deeper/inner", "late"}) {
        EXPECT_FALSE(fs::exists(fs::symlink_status(absent))) << absent;
    }
    EXPECT_TRUE(fs::is_symlink("host_link"));
    EXPECT_TRUE(fs::is_fifo("host_fifo"));
    usleep(500'000);  // the background writer would have written by now
    EXPECT_EQ(readFile("kept"), "kept\n");
    EXPECT_FALSE(fs::exists("late"));
}

// The disk bound holds all files together, each write that crosses it fails
// with ENOSPC; /tmp and /dev/shm are bounded within the memory limit and the
// rest of the file system is read-only.
TEST_F(RunSandboxed, WritableSpaceBounded) {
    const struct {
        const char* what;
        std::string script;
    } cases[] = {
        {"working directory",
         "for i in 1 2 3 4; do head -c 20M /dev/zero > f$i 2>/tmp/err || { grep -q 'No space left' "
         "/tmp/err && rm -f f* && exit 0; }; done; exit 1"},
        {"/tmp", "head -c 200M /dev/zero > /tmp/f 2>err && exit 1; grep -q 'No space left' err"},
        {"/dev/shm",
         "head -c 200M /dev/zero > /dev/shm/f 2>err && exit 1; grep -q 'No space left' err"},
        {"/", "touch /f 2>err && exit 1; grep -q 'Read-only' err"},
        {"/dev", "touch /dev/f 2>err && exit 1; grep -q 'Read-only' err"},
    };
    for (const auto& c : cases) {
        SandboxRequest request = requestFor(c.script);
        // The 200 MiB tried in /tmp and /dev/shm is below both 256 and 1024, so "No space left"
        // there comes from a smaller bound of their own.
        request.limits = {256, 10, 1024, 64};
        EXPECT_EQ(runSandboxed(request), 0) << c.what << ": ";
    }
}

// The command's standard output and error are pipes of the sandbox's own:
// it can neither seek, truncate nor read what the caller's descriptor holds.
TEST_F(RunSandboxed, OutputThroughPipes) {
    const std::string log = (directory() / "log").string();
    writeFile(log, "what the log held before\n");
    const int saved = dup(STDOUT_FILENO);
    // With O_APPEND each write lands at the end, so the earlier text stays in front of the
    // command's output.
    const int logDescriptor = open(log.c_str(), O_WRONLY | O_APPEND);
    ASSERT_GE(logDescriptor, 0);
    // From here until standard output is put back, whatever this process prints goes into the log
    // and would spoil the comparison, so no check stands in between.
    dup2(logDescriptor, STDOUT_FILENO);
    close(logDescriptor);
    // Reading from its own output pipe would block, hence the timeout. The word "before" in peek
    // would mean that the script had read the log's old text.
    const int status = runSandboxed(requestFor(
        "[ -p /dev/stdout ] && [ -p /dev/stderr ] || exit 10; "
        "timeout 1 cat /proc/$$/fd/1 > peek 2>/dev/null; grep -q before peek && exit 11; "
        "truncate -s 0 /proc/self/fd/1 2>/dev/null; "
        "python3 -S -c 'import os; os.ftruncate(1, 0)' 2>/dev/null && exit 12; "
        "python3 -S -c 'import os; os.lseek(1, 0, 0)' 2>/dev/null && exit 13; "
        "i=0; while [ $i -lt 2000 ]; do echo line $i; i=$((i+1)); done; exit 0"));
    dup2(saved, STDOUT_FILENO);
    close(saved);
    EXPECT_EQ(status, 0);
    std::string expected = "what the log held before\n";
    // All 2000 lines must be there in order when runSandboxed has returned, so it may not return
    // before the pipe is drained.
    for (int i = 0; i < 2000; ++i) {
        expected += "line " + std::to_string(i) + "\n";
    }
    EXPECT_EQ(readFile(log), expected);
}

TEST_F(RunSandboxed, RefusesTheRootDirectory) {
    // The case is set up by moving the process, since the directory to copy is taken from there.
    fs::current_path("/");
    const std::string err = refusalOf(requestFor("true"));
    EXPECT_NE(err.find("the current directory is /"), std::string::npos) << err;
}

}  // namespace
}  // namespace glimmo::sandbox
