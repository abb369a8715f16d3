// Ctrl-C, SIGTERM and SIGKILL at random moments, each followed by a resume:
// the results in the end equal an uninterrupted run's, no game is there twice,
// and no judge or player is left running.

#include <gtest/gtest.h>

#include <signal.h>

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

}  // namespace
}  // namespace glimmo::e2e
