#include "sandbox/sandbox.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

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

    static SandboxRequest requestFor(const std::string& script) {
        SandboxRequest request;
        request.command = {"/bin/sh", "-c", script};
        return request;
    }
};

TEST_F(RunSandboxed, ExitStatusPassedOn) {
    const struct {
        std::string script;
        int status;
    } cases[] = {
        {"exit 0", 0}, {"exit 7", 7}, {"kill -TERM $$", 128 + 15}, {"kill -KILL $$", 128 + 9}};
    for (const auto& c : cases) {
        std::string err;
        EXPECT_EQ(runSandboxed(requestFor(c.script), err), c.status) << c.script;
        EXPECT_EQ(err, "") << c.script;
    }
}

TEST_F(RunSandboxed, SeesAndWritesOnlyWhatItMay) {
    const std::string hostTemporary =
        (fs::temp_directory_path() / ("glimmo-host-file-" + std::to_string(getpid()))).string();
    writeFile(hostTemporary, "host\n");
    std::string err;
    const int status = runSandboxed(
        requestFor("echo made > made.txt || exit 10; touch /usr/x 2>/dev/null && exit 11; "
                   "for hidden in /home /root /run /var /sys " +
                   hostTemporary +
                   "; do [ -e $hidden ] && exit 12; done; echo temp > /tmp/t || exit 13; exit 0"),
        err);
    fs::remove(hostTemporary);
    EXPECT_EQ(status, 0) << err;
    EXPECT_EQ(readFile("made.txt"), "made\n");
}

TEST_F(RunSandboxed, LimitsReachTheCommand) {
    SandboxRequest request = requestFor(
        "[ $(ulimit -v) = 524288 ] && [ $(ulimit -f) = 6144 ] || exit 20; "
        "head -c 4M /dev/zero > four; exit 0");
    request.limits = {512, 10, 3};
    std::string err;
    EXPECT_EQ(runSandboxed(request, err), 0) << err;
    EXPECT_EQ(fs::file_size("four"), 3u << 20);
}

TEST_F(RunSandboxed, RefusesWithoutRunningTheCommand) {
    const std::string marker = (directory() / "ran").string();
    SandboxRequest noNamespaces = requestFor("touch " + marker);
    noNamespaces.bubblewrapPath = failingBubblewrap();
    SandboxRequest noBubblewrap = requestFor("touch " + marker);
    noBubblewrap.bubblewrapPath = (directory() / "missing").string();
    SandboxRequest missingAllowed = requestFor("touch " + marker);
    missingAllowed.allowedPaths = {"does/not/exist"};
    SandboxRequest noProcesses = requestFor("touch " + marker);
    noProcesses.limits.processes = 0;
    SandboxRequest noCommand;

    const struct {
        const char* name;
        SandboxRequest request;
        std::string reason;
    } cases[] = {
        {"no namespaces", noNamespaces, "bubblewrap could not set it up"},
        {"no bubblewrap", noBubblewrap, "missing cannot be run"},
        {"missing allowed path", missingAllowed, "--allow does/not/exist: No such file"},
        {"no processes", noProcesses, "every limit must be at least 1"},
        {"no command", noCommand, "no command given"},
    };
    for (const auto& c : cases) {
        std::string err;
        EXPECT_EQ(runSandboxed(c.request, err), kRefusedStatus) << c.name;
        EXPECT_EQ(err.rfind("glimmo sandbox: cannot make a sandbox: ", 0), 0u) << err;
        EXPECT_NE(err.find(c.reason), std::string::npos) << err;
        EXPECT_NE(err.find("the command was not run"), std::string::npos) << err;
        EXPECT_FALSE(fs::exists(marker)) << c.name;
    }
}

TEST_F(RunSandboxed, RefusesTheRootDirectory) {
    fs::current_path("/");
    std::string err;
    EXPECT_EQ(runSandboxed(requestFor("true"), err), kRefusedStatus);
    EXPECT_NE(err.find("the current directory is /"), std::string::npos) << err;
}

}  // namespace
}  // namespace glimmo::sandbox
