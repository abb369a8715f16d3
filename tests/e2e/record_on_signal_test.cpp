// The judge signalled at random moments of a game, many times over: whatever
// ends it, zaznam.txt is then a prefix of the uninterrupted game's record that
// ends at a line end (the measured run times aside), and it holds at least
// every turn's header that was written before the player last started.

#include <gtest/gtest.h>

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/inotify.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "process/spawn.h"
#include "process/wait.h"
#include "support/file_bytes.h"
#include "support/numbers_in_text.h"
#include "support/scratch_directory.h"

namespace glimmo {
namespace {

constexpr int kRuns = 40;
const std::string kGame = std::string(GLIMMO_E2E_DIR) + "/games/worked_example.txt";
const std::string kPlayer =
    std::string(GLIMMO_E2E_DIR) + "/../../examples/players/first_scoring.sh";

std::string withoutRunTimes(const std::string& record) {
    return test_support::replaceNumbers(record, "dobehla za ", "ms", "#");
}

pid_t startJudge() {
    const int quiet = open("/dev/null", O_RDWR | O_CLOEXEC);
    process::SpawnOptions judge;
    if (std::string(GLIMMO_JUDGE_EMULATOR).size() > 0) {
        judge.command.emplace_back(GLIMMO_JUDGE_EMULATOR);
    }
    // The player notes each of its starts in runs.txt.
    judge.command.insert(judge.command.end(), {GLIMMO_JUDGE_PATH, kGame, "12", "echo", "x",
                                               ">>runs.txt;", "sh", kPlayer});
    judge.descriptors = {{quiet, STDIN_FILENO}, {quiet, STDOUT_FILENO}, {quiet, STDERR_FILENO}};
    judge.beforeExec = [] {
        const rlimit noCore{0, 0};
        return setrlimit(RLIMIT_CORE, &noCore) == 0;
    };
    const pid_t pid = process::spawn(judge);
    close(quiet);
    return pid;
}

// The length of the whole record up to the end of the `turns`-th turn header.
std::size_t headersLength(const std::string& whole, std::size_t turns) {
    constexpr int kHeaderLines = 9;
    std::size_t end = 0;
    for (std::size_t turn = 0; turn < turns; ++turn) {
        end = whole.find("Pocet tahu do konce hry: ", end);
        for (int line = 0; line < kHeaderLines; ++line) {
            end = whole.find("\r\n", end) + 2;
        }
    }
    return end;
}

int waitFor(pid_t child) { return process::wait(child); }

// Waits until the player has closed vystup.txt for the `turn`-th time, that is
// until the judge is about to go on between two player runs; false when that
// does not come within a few seconds (the game ended before).
bool waitForPlayerOutput(int watch, int turn) {
    int seen = 0;
    alignas(inotify_event) char buffer[4096];
    while (seen < turn) {
        pollfd ready{watch, POLLIN, 0};
        if (poll(&ready, 1, 5000) <= 0) {
            return false;
        }
        const ssize_t length = read(watch, buffer, sizeof buffer);
        for (ssize_t at = 0; at < length;) {
            const auto* event = reinterpret_cast<const inotify_event*>(buffer + at);
            seen += event->len > 0 && std::string(event->name) == "vystup.txt";
            at += static_cast<ssize_t>(sizeof(inotify_event) + event->len);
        }
    }
    return true;
}

class RecordOnSignal : public ScratchDirectoryTest {};

TEST_F(RecordOnSignal, PrefixOfTheWholeRecordWhenever) {
    const auto start = std::chrono::steady_clock::now();
    ASSERT_EQ(waitFor(startJudge()), 0);
    const auto gameLength = std::chrono::steady_clock::now() - start;
    const std::string whole = withoutRunTimes(test_support::readFile("zaznam.txt"));
    ASSERT_GT(whole.size(), 0u);

    std::mt19937 random(20261216);
    const int signals[] = {SIGTERM, SIGHUP, SIGINT, SIGQUIT};
    std::uniform_int_distribution<int> whichSignal(0, 3);
    std::uniform_int_distribution<long long> when(
        0, std::chrono::duration_cast<std::chrono::microseconds>(gameLength).count());
    std::uniform_int_distribution<int> turn(1, 12);
    std::uniform_int_distribution<int> shortly(0, 3000);
    int endedBySignal = 0;
    for (int run = 0; run < kRuns; ++run) {
        std::remove("runs.txt");
        const int signal = signals[whichSignal(random)];
        // Three runs in four, the signal comes right after a player's run, when
        // the judge is between two runs; otherwise at any moment.
        const int watch = inotify_init1(IN_CLOEXEC);
        inotify_add_watch(watch, ".", IN_CLOSE_WRITE);
        const pid_t judge = startJudge();
        if (run % 4 != 0) {
            waitForPlayerOutput(watch, turn(random));
            std::this_thread::sleep_for(std::chrono::microseconds(shortly(random)));
        } else {
            std::this_thread::sleep_for(std::chrono::microseconds(when(random)));
        }
        close(watch);
        kill(judge, signal);
        const int status = waitFor(judge);
        endedBySignal += WIFSIGNALED(status) ? 1 : 0;
        if (WIFSIGNALED(status)) {
            EXPECT_EQ(WTERMSIG(status), signal);
        }
        const std::string record = withoutRunTimes(test_support::readFile("zaznam.txt"));
        EXPECT_EQ(whole.compare(0, record.size(), record), 0)
            << "run " << run << ", signal " << signal << ":\n"
            << record;
        EXPECT_TRUE(record.empty() || record.ends_with("\r\n")) << record;
        const std::size_t starts = test_support::readFile("runs.txt").size() / 2;
        EXPECT_GE(record.size(), headersLength(whole, starts))
            << "run " << run << ", signal " << signal << ", " << starts << " starts:\n"
            << record;
    }
    EXPECT_GT(endedBySignal, 0);
}

}  // namespace
}  // namespace glimmo
