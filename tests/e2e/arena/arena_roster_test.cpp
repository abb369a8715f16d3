// A sandboxed contest from a roster, as root and as nobody: a player built
// from its source, a Python player that uses the module, the greedy player
// found on the PATH and an honest shell player play as they do when given by
// --player; the players whose build fails (also by writing outside its
// directory or running past its limit) or whose command is not found are named
// before the first game, and each of their games gets a row of its own kind.

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "e2e/arena/arena_fixture.h"

namespace glimmo::e2e {
namespace {

namespace fs = std::filesystem;

const std::string kSource = GLIMMO_SOURCE_DIR;
const char* const kBroken[] = {"badbuild", "loudbuild", "escape", "slowbuild", "ghost"};
constexpr const char* kNotRunnable = ",error,arena: the player could not be run: ";

class ArenaRosterTest : public ArenaTest, public ::testing::WithParamInterface<bool> {
protected:
    void SetUp() override {
        ArenaTest::SetUp();
        savedPath_ = std::getenv("PATH");
        const std::string greedyDirectory = fs::path(GLIMMO_GREEDY_PLAYER_PATH).parent_path();
        setenv("PATH", (greedyDirectory + ":" + savedPath_).c_str(), 1);
        setenv("PYTHONPATH", GLIMMO_PYTHON_MODULE_DIR, 1);
    }
    void TearDown() override {
        setenv("PATH", savedPath_.c_str(), 1);
        unsetenv("PYTHONPATH");
        ArenaTest::TearDown();
    }

    // The roster's players that can run, as the command line gives them.
    std::vector<std::string> samePlayersByCommandLine() const {
        return {
            "--player", "built=" + root() + "/contest/out/builds/built/player",
            "--player", "python=/usr/bin/python3 " + kSource + "/examples/players/greedy_player.py",
            "--player", "greedy=" + std::string(GLIMMO_GREEDY_PLAYER_PATH),
            "--player", "honest=" + firstScoringPlayer(),
            "--allow",  std::string("python=") + GLIMMO_PYTHON_MODULE_DIR,
            "--env",    "PYTHONPATH"};
    }

private:
    std::string savedPath_;
};

std::string rosterText(const std::string& root) {
    return R"(games = ["games"]
moves = 3
sandbox = true
keep-output = true
out = "out"

[[player]]
name = "built"
source = "source_player"
build = "g++ -O1 -o player main.cpp"
command = '"$GLIMMO_BUILD"/player'

[[player]]
name = "python"
command = "/usr/bin/python3 )" +
           kSource + R"(/examples/players/greedy_player.py"
env = ["PYTHONPATH"]
allow = [")" +
           std::string(GLIMMO_PYTHON_MODULE_DIR) +
           R"("]

[[player]]
name = "greedy"
command = "glimmo_greedy_player"

[[player]]
name = "honest"
command = ")" +
           ArenaTest::firstScoringPlayer() + R"("

[[player]]
name = "badbuild"
build = "echo no compiler for this >&2; exit 2"
command = "true"

[[player]]
name = "loudbuild"
build = "head -c 100000 /dev/zero | tr '\\0' x >&2; exit 3"
command = "true"

[[player]]
name = "escape"
build = "echo x > )" +
           root + R"(/escaped"
command = "true"

[[player]]
name = "slowbuild"
build = "sleep 60"
build-time-limit = 1
command = "true"

[[player]]
name = "ghost"
command = "no_such_player_program_anywhere"
)";
}

TEST_P(ArenaRosterTest, BrokenPlayersNamedFirstAndTheOthersPlayAsByCommandLine) {
    if (const std::string why = whyNoSandbox(); !why.empty()) {
        GTEST_SKIP() << why;
    }
    fs::create_directories("contest");
    const auto made = glimmo({"gen", "--seed", "7", "--count", "2", "--out", "contest/games"});
    ASSERT_EQ(made.exitStatus, 0) << made.err;
    fs::create_directories("contest/source_player");
    fs::copy(kSource + "/examples/players/first_scoring.cpp", "contest/source_player/main.cpp");
    writeFile("contest/roster.toml", rosterText(root()));
    if (GetParam() && !runAsNobody()) {
        GTEST_SKIP() << "only root can run a case as nobody";
    }
    const auto run = arena({"--roster", "contest/roster.toml", "-j", "2"});
    ASSERT_EQ(run.exitStatus, 0) << run.err;
    for (const char* broken : kBroken) {
        EXPECT_NE(run.err.find("player " + std::string(broken) + " cannot be run: "),
                  std::string::npos)
            << run.err;
    }
    EXPECT_NE(run.err.find("its build failed (exit status 2); its games are written as not "
                           "runnable\n    no compiler for this"),
              std::string::npos)
        << run.err;
    // A line of its output too long to show is cut.
    EXPECT_NE(run.err.find("its build failed (exit status 3); its games are written as not "
                           "runnable\n    " +
                           std::string(200, 'x') + "...\n"),
              std::string::npos)
        << run.err.substr(0, 2000);
    EXPECT_EQ(run.err.find(std::string(201, 'x')), std::string::npos);
    EXPECT_NE(run.err.find("player slowbuild cannot be run: its build ran past its limit of 1 s"),
              std::string::npos)
        << run.err;
    EXPECT_NE(run.err.find("player ghost cannot be run: its command was not found (exit status "
                           "127)"),
              std::string::npos)
        << run.err;
    EXPECT_FALSE(fs::exists(root() + "/escaped"));
    EXPECT_NE(run.out.find("unrunnable"), std::string::npos) << run.out;

    std::vector<std::string> playable;
    for (const std::string& row : resultsWithoutTimes("contest/out")) {
        bool broken = false;
        for (const char* name : kBroken) {
            if (row.rfind(std::string(name) + ",", 0) == 0) {
                broken = true;
                EXPECT_NE(row.find(kNotRunnable), std::string::npos) << row;
                EXPECT_NE(row.find(",0,0,"), std::string::npos) << row;
            }
        }
        if (!broken) {
            playable.push_back(row);
        }
    }
    EXPECT_EQ(resultsWithoutTimes("contest/out").size(), 18u);
    // The C++ player plays as the shell script it was written after.
    std::vector<std::string> built;
    std::vector<std::string> honest;
    for (const std::string& row : playable) {
        const std::string rest = row.substr(row.find(','));
        if (row.rfind("built,", 0) == 0) {
            built.push_back(rest);
        } else if (row.rfind("honest,", 0) == 0) {
            honest.push_back(rest);
        }
    }
    EXPECT_EQ(built, honest);
    EXPECT_EQ(built.size(), 2u);
    // Kept output is the roster's setting, and changes no result below.
    EXPECT_NE(readFile(root() + "/contest/out/arena.json").find("\"keep_output\": true"),
              std::string::npos);

    auto byCommandLine = samePlayersByCommandLine();
    byCommandLine.insert(byCommandLine.end(), {"--games", "contest/games", "--moves", "3",
                                               "--sandbox", "--out", "by-command-line"});
    const auto same = arena(byCommandLine);
    ASSERT_EQ(same.exitStatus, 0) << same.err;
    EXPECT_EQ(playable, resultsWithoutTimes("by-command-line"));
    EXPECT_EQ(processesLeftUnder(root(), 10), std::vector<pid_t>{});
}

// A player of the command line that cannot be run is the organiser's own
// typing: the arena is refused before any game.
TEST_F(ArenaTest, APlayerOfTheCommandLineThatCannotBeRunRefusesTheArena) {
    const auto run =
        arena({"--games", gamesDirectory({"example.txt"}), "--player", "ok=" + firstScoringPlayer(),
               "--player", "typo=no_such_player_program_anywhere", "--out", "out"});
    EXPECT_EQ(run.exitStatus, 2);
    EXPECT_NE(run.err.find("glimmo arena: player typo cannot be run: its command was not found "
                           "(exit status 127)\n    "),
              std::string::npos)
        << run.err;
    EXPECT_FALSE(fs::exists(root() + "/out/results.csv") &&
                 readFile(root() + "/out/results.csv").find("\nok,") != std::string::npos);
}

INSTANTIATE_TEST_SUITE_P(AsRootAndAsNobody, ArenaRosterTest, ::testing::Values(false, true),
                         [](const ::testing::TestParamInfo<bool>& info) {
                             return info.param ? "AsNobody" : "AsRoot";
                         });

}  // namespace
}  // namespace glimmo::e2e
