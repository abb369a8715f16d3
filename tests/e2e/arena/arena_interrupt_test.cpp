// Ctrl-C, SIGTERM, SIGHUP and SIGKILL at random moments, each followed by a
// resume: the results in the end equal an uninterrupted run's, no game is
// there twice, a game that was running when the arena stopped has no result
// (sandboxed or not), no result is lost when a rerun or a retry is stopped,
// and no judge or player is left running.

#include <gtest/gtest.h>

#include <signal.h>
#include <sys/resource.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <functional>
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

// The seed of a case's random moments: a fresh one each run covers more
// moments over time; it is printed and recorded so that a failing run can be
// repeated (GLIMMO_TEST_SEED=N).
unsigned testSeed() {
    const char* given = std::getenv("GLIMMO_TEST_SEED");
    const unsigned seed = given != nullptr ? static_cast<unsigned>(std::strtoul(given, nullptr, 10))
                                           : std::random_device{}();
    std::cout << "seed " << seed << " (repeat with GLIMMO_TEST_SEED=" << seed << ")" << std::endl;
    ::testing::Test::RecordProperty("seed", std::to_string(seed));
    return seed;
}

// A player command that waits `seconds` at every turn, then plays it with `player`.
std::string unhurried(const std::string& seconds, const std::string& player) {
    return ArenaTest::testPlayer("unhurried.sh", seconds + " " + player);
}

class ArenaStopTest : public ArenaTest {
protected:
    // Starts the arena, stops it with `signal` a random moment after `begun`
    // holds (at once when none is given) and waits for it: it exits with 128 +
    // the signal (or 0, having finished first), leaving no process behind.
    void stopAtRandom(const std::vector<std::string>& arguments, int signal, std::mt19937& random,
                      const std::function<bool()>& begun = {}) {
        std::uniform_int_distribution<int> delayMs(50, 600);
        const pid_t pid = startArena(arguments);
        for (int i = 0; begun && !begun() && i < 3000; ++i) {
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(delayMs(random)));
        kill(pid, signal);
        const int status = waitForProgram(pid);
        if (status != 0) {
            EXPECT_EQ(status, 128 + signal) << readFile(root() + "/arena.err");
        }
        EXPECT_EQ(processesLeftUnder(root(), 10), std::vector<pid_t>{}) << "signal " << signal;
    }

    // Every result of `out` is the one that the uninterrupted `reference` has
    // for its game and player: none is of a game cut short.
    static void expectOnlyWholeGames(const std::string& out, const std::string& reference) {
        const auto expected = resultsWithoutTimes(reference);
        const std::set<std::string> whole(expected.begin(), expected.end());
        for (const auto& line : resultsWithoutTimes(out)) {
            EXPECT_EQ(whole.count(line), 1u) << "a result of a game cut short: " << line;
        }
    }

    static std::vector<std::string> withOut(std::vector<std::string> arguments,
                                            const std::string& out,
                                            const std::vector<std::string>& more = {}) {
        arguments.insert(arguments.end(), {"--out", out});
        arguments.insert(arguments.end(), more.begin(), more.end());
        return arguments;
    }
};

enum class StopCase { Plain, Sandboxed, SandboxedAsNobody };

class ArenaStopAtRandomTest : public ArenaStopTest,
                              public ::testing::WithParamInterface<StopCase> {};

// Each of the three signals that stop an arena, at a random moment: a game
// that was running has no result, and the games left are played on resume,
// whole, to the results of an arena never stopped.
TEST_P(ArenaStopAtRandomTest, AGameRunningWhenTheArenaStopsHasNoResult) {
    const bool sandboxed = GetParam() != StopCase::Plain;
    if (const std::string why = sandboxed ? whyNoSandbox() : ""; !why.empty()) {
        GTEST_SKIP() << why;
    }
    if (GetParam() == StopCase::SandboxedAsNobody && !runAsNobody()) {
        GTEST_SKIP() << "nobody needs root to become";
    }
    std::vector<std::string> arguments = {
        "--games",  gamesDirectory({"example.txt", "long.txt", "cascade.txt", "alternating.txt"}),
        "--moves",  "6",
        "-j",       "2",
        "--quiet",  "--no-html",
        "--player", "first=" + unhurried("0.05", firstScoringPlayer()),
        "--player", "second=" + unhurried("0.03", firstScoringPlayer())};
    if (sandboxed) {
        arguments.push_back("--sandbox");
    }
    const auto reference = arena(withOut(arguments, "reference"));
    ASSERT_EQ(reference.exitStatus, 0) << reference.err;
    std::mt19937 random(testSeed());
    std::vector<int> signals = {SIGINT, SIGTERM, SIGHUP};
    std::shuffle(signals.begin(), signals.end(), random);
    for (const int signal : signals) {
        stopAtRandom(withOut(arguments, "stopped"), signal, random);
        expectOnlyWholeGames(root() + "/stopped", root() + "/reference");
    }
    const auto finish = arena(withOut(arguments, "stopped"));
    ASSERT_EQ(finish.exitStatus, 0) << finish.err;
    EXPECT_EQ(resultsWithoutTimes(root() + "/stopped"), resultsWithoutTimes(root() + "/reference"));
}

INSTANTIATE_TEST_SUITE_P(PlainAndSandboxed, ArenaStopAtRandomTest,
                         ::testing::Values(StopCase::Plain, StopCase::Sandboxed,
                                           StopCase::SandboxedAsNobody),
                         [](const ::testing::TestParamInfo<StopCase>& info) {
                             switch (info.param) {
                                 case StopCase::Plain:
                                     return "Plain";
                                 case StopCase::Sandboxed:
                                     return "Sandboxed";
                                 default:
                                     return "SandboxedAsNobody";
                             }
                         });

// A rerun stopped at random moments (the last time by a resume without
// --rerun, which goes on with it), then finished: every result written before
// it stays, each game of the player is played again exactly once, and the
// results that stand are those of its new command.
TEST_F(ArenaStopTest, AStoppedRerunLosesNoResultAndGoesOnAtTheNextResume) {
    const std::vector<std::string> games = {
        "--games", gamesDirectory({"example.txt", "long.txt", "cascade.txt", "alternating.txt"}),
        "--moves", "6",
        "-j",      "2",
        "--quiet", "--no-html"};
    const std::string other = "other=" + unhurried("0.03", firstScoringPlayer());
    const auto players = [&](const std::string& first) {
        auto arguments = games;
        arguments.insert(arguments.end(), {"--player", "first=" + first, "--player", other});
        return arguments;
    };
    const auto before = players(unhurried("0.03", firstScoringPlayer()));
    const auto after = players(unhurried("0.05", greedyPlayer()));
    ASSERT_EQ(arena(withOut(after, "reference")).exitStatus, 0);
    ASSERT_EQ(arena(withOut(before, "out")).exitStatus, 0);
    const std::string played = readFile(root() + "/out/results.csv");

    std::mt19937 random(testSeed());
    std::vector<int> signals = {SIGINT, SIGTERM, SIGHUP, SIGKILL};
    std::shuffle(signals.begin(), signals.end(), random);
    // Stopped once the rerun has begun, so that the resume without --rerun
    // that follows has one to go on with.
    const auto rerunBegun = [this] {
        return readFile(root() + "/out/arena.json").find("\"rerun\": 1,") != std::string::npos;
    };
    stopAtRandom(withOut(after, "out", {"--rerun", "first"}), signals[0], random, rerunBegun);
    linesAddedTo(root() + "/out", played);
    stopAtRandom(withOut(after, "out"), signals[1], random);
    const auto finish = arena(withOut(after, "out"));
    ASSERT_EQ(finish.exitStatus, 0) << finish.err;

    const auto added = linesAddedTo(root() + "/out", played);
    EXPECT_EQ(added.size(), 4u) << ::testing::PrintToString(added);
    for (const auto& line : added) {
        EXPECT_EQ(line.rfind("first,", 0), 0u) << line;
    }
    EXPECT_EQ(standingResultsWithoutTimes(root() + "/out"),
              resultsWithoutTimes(root() + "/reference"));
}

// The same of --retry-errors: stopped at a random moment, then given again.
TEST_F(ArenaStopTest, AStoppedRetryLosesNoResult) {
    fs::create_directories(root() + "/markers");
    const std::string fair = unhurried("0.05", firstScoringPlayer());
    const auto arguments = [&](const std::string& player) {
        return std::vector<std::string>{
            "--games",
            gamesDirectory({"example.txt", "long.txt", "cascade.txt", "alternating.txt"}),
            "--moves",
            "6",
            "-j",
            "2",
            "--quiet",
            "--no-html",
            "--player",
            "flaky=" + player,
            "--player",
            "fair=" + fair};
    };
    const auto flaky = arguments(testPlayer("flaky.sh", root() + "/markers " + fair));
    ASSERT_EQ(arena(withOut(arguments(fair), "reference")).exitStatus, 0);
    ASSERT_EQ(arena(withOut(flaky, "out")).exitStatus, 0);
    const std::string played = readFile(root() + "/out/results.csv");

    std::mt19937 random(testSeed());
    const std::vector<int> signals = {SIGINT, SIGTERM, SIGHUP, SIGKILL};
    const int signal = signals[std::uniform_int_distribution<std::size_t>(0, 3)(random)];
    stopAtRandom(withOut(flaky, "out", {"--retry-errors"}), signal, random);
    linesAddedTo(root() + "/out", played);
    const auto finish = arena(withOut(flaky, "out", {"--retry-errors"}));
    ASSERT_EQ(finish.exitStatus, 0) << finish.err;

    const auto added = linesAddedTo(root() + "/out", played);
    EXPECT_EQ(added.size(), 4u) << ::testing::PrintToString(added);
    EXPECT_EQ(standingResultsWithoutTimes(root() + "/out"),
              resultsWithoutTimes(root() + "/reference"));
}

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

    const unsigned seed = testSeed();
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
