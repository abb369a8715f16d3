// glimmo arena --sandbox: every player run through glimmo sandbox plays as it
// does without it. Skipped where glimmo has no sandbox or the machine cannot
// make one, under an emulator (the sandbox runs the machine's own programs), and
// with sanitized players.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "e2e/arena/arena_fixture.h"

namespace glimmo::e2e {
namespace {

using ArenaSandboxTest = ArenaTest;

TEST_F(ArenaSandboxTest, SandboxedPlayersPlayAsWithoutTheSandbox) {
    if (!std::string(GLIMMO_EMULATOR).empty()) {
        GTEST_SKIP() << "the sandbox is tested with native programs only";
    }
    if (GLIMMO_SANITIZED_PROGRAMS) {
        // AddressSanitizer reserves terabytes of address space for its shadow
        // memory, which no sandbox memory limit lets a player do.
        GTEST_SKIP() << "a sanitized player cannot start under the sandbox's memory limit";
    }
    const auto probe = glimmo({"sandbox", "--", "true"});
    if (probe.exitStatus != 0) {
        GTEST_SKIP() << "glimmo sandbox cannot run here: " << probe.err;
    }
    const std::string games = gamesDirectory({"example.txt", "long.txt", "cascade.txt"});
    const std::vector<std::string> arena = {"--games",
                                            games,
                                            "--moves",
                                            "6",
                                            "--quiet",
                                            "--player",
                                            "first=" + firstScoringPlayer(),
                                            "--player",
                                            "greedy=" + greedyPlayer()};
    auto into = [&](const std::string& out, const std::vector<std::string>& more) {
        auto all = arena;
        all.insert(all.end(), {"--out", out});
        all.insert(all.end(), more.begin(), more.end());
        return all;
    };
    ASSERT_EQ(this->arena(into("plain", {})).exitStatus, 0);
    const auto boxed =
        this->arena(into("boxed", {"--sandbox", "--memory", "512", "--processes", "32"}));
    ASSERT_EQ(boxed.exitStatus, 0) << boxed.err;
    EXPECT_EQ(resultsWithoutTimes("boxed"), resultsWithoutTimes("plain"));
    EXPECT_EQ(processesUnder(root()), std::vector<pid_t>{});
}

}  // namespace
}  // namespace glimmo::e2e
