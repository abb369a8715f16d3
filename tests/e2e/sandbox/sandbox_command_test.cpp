// `glimmo sandbox` as a program: its command line, and the end of everything
// in the sandbox when the program itself is killed.

#include <gtest/gtest.h>

#include <signal.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "e2e/judge_process.h"
#include "e2e/sandbox/processes.h"
#include "process/spawn.h"
#include "process/wait.h"
#include "support/scratch_directory.h"

namespace glimmo::e2e {
namespace {

using namespace std::chrono_literals;

class SandboxCommand : public ScratchDirectoryTest {
protected:
    JudgeRun glimmo(const std::vector<std::string>& arguments) {
        return runProgram("", GLIMMO_PATH, arguments, directory().string(), directory().string());
    }
};

TEST_F(SandboxCommand, BadCommandLines) {
    const std::vector<std::vector<std::string>> cases = {
        {"sandbox", "--memory", "0", "--", "true"},
        {"sandbox", "--processes", "many", "--", "true"},
        {"sandbox", "--bogus", "--", "true"},
        {"sandbox", "--disk", "0", "--", "true"},
        {"sandbox"},
    };
    for (const auto& arguments : cases) {
        const JudgeRun run = glimmo(arguments);
        EXPECT_EQ(run.exitStatus, 2) << arguments[1];
        EXPECT_EQ(run.err.find('\n'), run.err.size() - 1) << run.err;
    }
}

// A refused sandbox is told apart from every status of the command: 125 and
// one line, the command not run; the command's own 2 and 127 pass through.
TEST_F(SandboxCommand, RefusalAndTheCommandsStatuses) {
    const struct {
        std::vector<std::string> arguments;
        int status;
        std::string errStart;
    } cases[] = {
        {{"sandbox", "--allow", "/no/such/path", "--", "touch", "ran"},
         125,
         "glimmo sandbox: cannot make a sandbox: --allow /no/such/path: "},
        {{"sandbox", "--", "sh", "-c", "touch ran; exit 2"}, 2, ""},
        {{"sandbox", "--", "no-such-program-of-glimmo"},
         127,
         "glimmo sandbox: no-such-program-of-glimmo: No such file or directory"},
    };
    for (const auto& c : cases) {
        std::filesystem::remove(directory() / "ran");
        const JudgeRun run = glimmo(c.arguments);
        EXPECT_EQ(run.exitStatus, c.status) << run.err;
        EXPECT_EQ(run.err.rfind(c.errStart, 0), 0u) << run.err;
        if (c.status == 125) {
            EXPECT_EQ(run.err.find('\n'), run.err.size() - 1) << run.err;
            EXPECT_FALSE(std::filesystem::exists(directory() / "ran"));
        }
    }
}

TEST_F(SandboxCommand, HelpStatesTheDefaults) {
    const JudgeRun run = glimmo({"sandbox", "--help"});
    EXPECT_EQ(run.exitStatus, 0);
    // Each option's line names its value and ends with its default.
    const struct {
        const char* option;
        const char* defaultValue;
    } limits[] = {{"--memory MIB ", "(default 1024)."},
                  {"--processes N ", "(default 64)."},
                  {"--file-size MIB ", "(default 64)."},
                  {"--disk MIB ", "(default 256)."}};
    for (const auto& limit : limits) {
        const std::size_t start = run.out.find(limit.option);
        ASSERT_NE(start, std::string::npos) << limit.option << "\n" << run.out;
        const std::string line = run.out.substr(start, run.out.find('\n', start) - start);
        EXPECT_EQ(line.substr(line.size() - std::string(limit.defaultValue).size()),
                  limit.defaultValue)
            << line;
    }
    for (const char* text : {"--private NAME", "zaznam.txt"}) {
        EXPECT_NE(run.out.find(text), std::string::npos) << text << "\n" << run.out;
    }
}

TEST_F(SandboxCommand, ArgumentsReachTheCommandUnchanged) {
    const JudgeRun run = glimmo({"sandbox", "--", "/bin/sh", "-c", "printf '[%s]' \"$@\"; exit 4",
                                 "zero", "a b", "'$HOME'", ""});
    EXPECT_EQ(run.exitStatus, 4) << run.err;
    EXPECT_EQ(run.out, "[a b]['$HOME'][]");
}

bool waitUntil(const std::function<bool()>& condition) {
    for (int i = 0; i < 500; ++i) {
        if (condition()) {
            return true;
        }
        std::this_thread::sleep_for(10ms);
    }
    return false;
}

TEST_F(SandboxCommand, KilledSandboxEndsEverythingInIt) {
    const std::string token = "glimmo-sandbox-killed-" + std::to_string(getpid());
    // The sandbox refuses setsid: the second shell stays in its session.
    const std::string script = "sh -c 'sleep 60' " + token + "-child & { setsid sh -c 'sleep 60' " +
                               token + "-session 2>/dev/null || exec sh -c 'sleep 60' " + token +
                               "-session; } & wait";
    process::SpawnOptions options;
    options.command = {GLIMMO_PATH, "sandbox", "--", "/bin/sh", "-c", script, token};
    const pid_t sandbox = process::spawn(options);
    // The two shells have started once they run their sleep; before that
    // the token shows only in the command lines of the sandbox being set up.
    ASSERT_TRUE(waitUntil([&] {
        int sleeping = 0;
        for (const std::string& process : processesHolding(token)) {
            sleeping += process.find(": sh -c sleep 60 " + token) != std::string::npos;
        }
        return sleeping == 2;
    }));
    kill(sandbox, SIGKILL);
    process::wait(sandbox);
    EXPECT_TRUE(waitUntil([&] { return processesHolding(token).empty(); }))
        << processesHolding(token).front();
}

}  // namespace
}  // namespace glimmo::e2e
