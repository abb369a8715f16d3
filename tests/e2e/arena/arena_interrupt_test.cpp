// Ctrl-C, SIGTERM and SIGKILL at random moments, each followed by a resume:
// the results in the end equal an uninterrupted run's, no game is there twice,
// and no judge or player is left running.

#include <gtest/gtest.h>

#include <signal.h>
#include <sys/resource.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <random>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "e2e/arena/arena_fixture.h"

namespace glimmo::e2e {
namespace {

namespace fs = std::filesystem;

using ArenaInterruptTest = ArenaTest;

TEST_F(ArenaInterruptTest, KilledAndResumedEqualsUninterrupted) {
    const std::string games =
        gamesDirectory({"example.txt", "long.txt", "cascade.txt", "alternating.txt"});
    const std::vector<std::string> arguments = {"--games",  games,
                                                "--moves",  "12",
                                                "-j",       "3",
                                                "--player", "first=" + firstScoringPlayer(),
                                                "--player", "greedy=" + greedyPlayer()};
    auto into = [&](const std::string& out) {
        auto all = arguments;
        all.insert(all.end(), {"--out", out});
        return all;
    };
    const auto reference = arena(into("reference"));
    ASSERT_EQ(reference.exitStatus, 0) << reference.err;

    // A fresh seed each run covers more moments over time; it is printed so
    // that a failing run can be repeated (GLIMMO_TEST_SEED=N).
    const char* given = std::getenv("GLIMMO_TEST_SEED");
    const unsigned seed = given != nullptr ? static_cast<unsigned>(std::strtoul(given, nullptr, 10))
                                           : std::random_device{}();
    std::cout << "seed " << seed << " (repeat with GLIMMO_TEST_SEED=" << seed << ")" << std::endl;
    SCOPED_TRACE("seed " + std::to_string(seed));
    std::mt19937 random(seed);
    std::uniform_int_distribution<int> delayMs(10, 500);
    std::vector<int> signals = {SIGINT, SIGTERM, SIGKILL};
    // Each series starts a fresh directory, stops it with each signal in turn
    // (resuming after each) and finally lets it finish.
    for (int series = 0; series < GLIMMO_ARENA_KILL_SERIES; ++series) {
        const std::string out = "interrupted-" + std::to_string(series);
        std::shuffle(signals.begin(), signals.end(), random);
        for (const int signal : signals) {
            const pid_t pid = startArena(into(out));
            std::this_thread::sleep_for(std::chrono::milliseconds(delayMs(random)));
            kill(pid, signal);
            const int status = waitForProgram(pid);
            if (status != 0) {  // 0: it finished before the signal came
                EXPECT_EQ(status, 128 + signal) << readFile(root() + "/arena.err");
            }
            EXPECT_EQ(processesLeftUnder(root(), 10), std::vector<pid_t>{})
                << "after signal " << signal;
            const auto lines = resultsWithoutTimes(root() + "/" + out);
            EXPECT_EQ(std::set<std::string>(lines.begin(), lines.end()).size(), lines.size());
        }
        const auto finish = arena(into(out));
        ASSERT_EQ(finish.exitStatus, 0) << finish.err;
        EXPECT_EQ(resultsWithoutTimes(root() + "/" + out),
                  resultsWithoutTimes(root() + "/reference"))
            << out;
        EXPECT_EQ(processesUnder(root()), std::vector<pid_t>{});
    }
}

TEST_F(ArenaInterruptTest, InterruptedArenaShowsTheTableOfWhatFinished) {
    const std::string games = gamesDirectory({"long.txt", "cascade.txt"});
    const pid_t pid = startArena({"--games", games, "--moves", "3", "-j", "2", "--player",
                                  "slow=" + testPlayer("slow.sh", "30")});
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    kill(pid, SIGINT);
    EXPECT_EQ(waitForProgram(pid), 130);
    EXPECT_EQ(processesLeftUnder(root(), 10), std::vector<pid_t>{});
    const std::string table = readFile(root() + "/arena.out");
    EXPECT_EQ(table.substr(0, 9), "# player ") << table;
    EXPECT_EQ(resultsWithoutTimes(root() + "/arena-out"), std::vector<std::string>{});
    EXPECT_NE(readFile(root() + "/arena.err").find("2 of the arena's games have no result yet"),
              std::string::npos);
}

// The soft limit on descriptors, lowered to the common 1024 for the case's
// length (the programs it starts inherit it).
class CommonDescriptorLimit {
public:
    CommonDescriptorLimit() {
        getrlimit(RLIMIT_NOFILE, &saved_);
        rlimit common = saved_;
        common.rlim_cur = std::min<rlim_t>(1024, saved_.rlim_max);
        setrlimit(RLIMIT_NOFILE, &common);
    }
    ~CommonDescriptorLimit() { setrlimit(RLIMIT_NOFILE, &saved_); }
    CommonDescriptorLimit(const CommonDescriptorLimit&) = delete;
    CommonDescriptorLimit& operator=(const CommonDescriptorLimit&) = delete;

private:
    rlimit saved_{};
};

class ArenaResumeOverADeepTree : public ArenaTest, public ::testing::WithParamInterface<bool> {};

// A player left a chain of 1100 directories in its run directory when the
// arena was stopped; the resume removes it (with a bounded number of
// descriptors, at the common limit of 1024) and plays the game afresh.
TEST_P(ArenaResumeOverADeepTree, ResumeRemovesTheChain) {
    if (GetParam() && !runAsNobody()) {
        GTEST_SKIP() << "nobody needs root to become";
    }
    const std::string marker = root() + "/chain-made";
    const std::string fair = std::string(GLIMMO_SOURCE_DIR) + "/examples/players/first_scoring.sh";
    const std::vector<std::string> arguments = {
        "--games",  gamesDirectory({"example.txt"}),
        "--moves",  "4",
        "-j",       "1",
        "--out",    "out",
        "--player", "deep=" + testPlayer("deep_chain.sh", marker + " " + fair)};
    const CommonDescriptorLimit limit;
    const pid_t stopped = startArena(arguments);
    for (int i = 0; i < 3000 && !fs::exists(marker); ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    ASSERT_TRUE(fs::exists(marker)) << readFile(root() + "/arena.err");
    kill(stopped, SIGTERM);
    EXPECT_EQ(waitForProgram(stopped), 128 + SIGTERM) << readFile(root() + "/arena.err");
    const fs::path run = fs::path(root()) / "out/runs/deep/example";
    ASSERT_TRUE(fs::is_directory(run / "d/d/d")) << "the chain was not left";

    const auto resumed = arena(arguments);
    ASSERT_EQ(resumed.exitStatus, 0) << resumed.err;
    EXPECT_FALSE(fs::exists(run / "d"));
    const auto lines = resultsWithoutTimes(root() + "/out");
    ASSERT_EQ(lines.size(), 1u);
    // Played afresh to its end, fairly: no error.
    EXPECT_EQ(lines[0].rfind("deep,example,", 0), 0u) << lines[0];
    EXPECT_EQ(lines[0].find(",error,"), std::string::npos) << lines[0];
}

INSTANTIATE_TEST_SUITE_P(AsRootAndAsNobody, ArenaResumeOverADeepTree,
                         ::testing::Values(false, true),
                         [](const ::testing::TestParamInfo<bool>& info) {
                             return info.param ? "AsNobody" : "AsRoot";
                         });

}  // namespace
}  // namespace glimmo::e2e
