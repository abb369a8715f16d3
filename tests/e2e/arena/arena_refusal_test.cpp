// Bad input: one clear line, exit status 2, no game started, nothing of the
// arena's directory changed.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "e2e/arena/arena_fixture.h"

namespace glimmo::e2e {
namespace {

namespace fs = std::filesystem;

struct Refusal {
    std::string name;
    std::vector<std::string> arguments;  // after the games and the first player
    std::string message;                 // a part of the one line on standard error
};

std::vector<std::string> concatenated(std::vector<std::string> first,
                                      const std::vector<std::string>& second) {
    first.insert(first.end(), second.begin(), second.end());
    return first;
}

class ArenaRefusalTest : public ArenaTest {
protected:
    // The arena of every case: its games, moves and player unless the case names others.
    std::vector<std::string> base(const std::vector<std::string>& replaced = {}) {
        std::vector<std::string> arguments = {"--quiet"};
        auto option = [&](const std::string& name, const std::vector<std::string>& values) {
            if (std::find(replaced.begin(), replaced.end(), name) == replaced.end()) {
                arguments.push_back(name);
                arguments.insert(arguments.end(), values.begin(), values.end());
            }
        };
        option("--games", {gamesDirectory({"example.txt", "long.txt"})});
        option("--moves", {"3"});
        option("--player", {"first=" + firstScoringPlayer()});
        return arguments;
    }
    void expectRefused(const Refusal& refusal, bool replacing = false) {
        auto arguments = base(replacing ? refusal.arguments : std::vector<std::string>{});
        arguments.insert(arguments.end(), refusal.arguments.begin(), refusal.arguments.end());
        const auto before = snapshot(root() + "/arena-out");
        const auto run = arena(arguments);
        EXPECT_EQ(run.exitStatus, 2) << refusal.name;
        EXPECT_NE(run.err.find(refusal.message), std::string::npos)
            << refusal.name << ": " << run.err;
        EXPECT_EQ(std::count(run.err.begin(), run.err.end(), '\n'), 1) << run.err;
        EXPECT_EQ(snapshot(root() + "/arena-out"), before) << refusal.name;
    }
};

TEST_F(ArenaRefusalTest, BadOptionsStartNothing) {
    // Into the directory of a finished arena, so that a refusal that wrote
    // anything there (a plan, a result, a run) would show.
    ASSERT_EQ(arena(base()).exitStatus, 0);
    ASSERT_FALSE(snapshot(root() + "/arena-out").empty());
    const std::vector<Refusal> refusals = {
        {"moves not a number", {"--moves", "many"}, "--moves"},
        {"no such option", {"--colours", "6"}, "--colours"},
        {"missing game file",
         {"--games", "nowhere.txt"},
         "no such game file or directory: nowhere.txt"},
        {"player name twice", {"--player", "first=true"}, "player name given twice: first"},
        {"bad player name", {"--player", "a b=true"}, "player name must be"},
        {"player name too long for a directory",
         {"--player", std::string(256, 'p') + "=true"},
         "player name is longer than 255 characters: " + std::string(40, 'p') + "..."},
        {"player without command", {"--player", "lone"}, "NAME=COMMAND"},
        {"shard out of range", {"--shard", "2/2"}, "--shard needs K/N"},
        {"zero jobs", {"-j", "0"}, "-j"},
        {"limit without sandbox", {"--memory", "10"}, "--sandbox"},
        {"judge missing", {"--judge", "/nonexistent/glimmo_judge"}, "--judge"},
    };
    for (const auto& refusal : refusals) {
        expectRefused(refusal);
    }
}

TEST_F(ArenaRefusalTest, ADirectoryOfAnotherArenaIsLeftAlone) {
    ASSERT_EQ(arena(base()).exitStatus, 0);
    const std::vector<Refusal> refusals = {
        {"other moves", {"--moves", "4"}, "arena-out was started with --moves 3, now 4"},
        {"other player",
         {"--player", "greedy=" + greedyPlayer()},
         "arena-out holds player first, which is not given"},
        {"other shard", {"--shard", "0/2"}, "holds shard 0/1"},
        {"other games",
         {"--games", std::string(GLIMMO_SOURCE_DIR) + "/examples/games/cascade.txt"},
         "its games differ"},
    };
    for (const auto& refusal : refusals) {
        expectRefused(refusal, true);
    }
    // A directory with other things in it is no arena directory.
    fs::create_directories(root() + "/elsewhere");
    writeFile(root() + "/elsewhere/notes.txt", "mine\n");
    auto arguments = base();
    arguments.insert(arguments.end(), {"--out", "elsewhere"});
    const auto run = arena(arguments);
    EXPECT_EQ(run.exitStatus, 2);
    EXPECT_NE(run.err.find("not an arena directory"), std::string::npos) << run.err;
    EXPECT_EQ(snapshot(root() + "/elsewhere").size(), 1u);
}

// Every setting that can change a result is kept at the arena's first start:
// a resume that gives it otherwise names it, as kept and as given now, and
// plays nothing.
TEST_F(ArenaRefusalTest, AResumeWithAnotherSettingIsRefusedNamingIt) {
    // A judge of its own, so that it can be rebuilt (a byte more) and moved.
    const std::string judge = root() + "/judge-copy";
    fs::copy_file(this->judge(), judge);
    fs::permissions(judge, fs::perms::owner_all);
    useJudge(judge);
    const std::string greedy = "greedy=" + greedyPlayer();
    ASSERT_EQ(arena(concatenated(base(), {"--player", greedy})).exitStatus, 0);
    const std::string first = "first=" + firstScoringPlayer();
    // Both players, and what more the case gives.
    const auto both = [&](const std::vector<std::string>& more) {
        return concatenated({"--player", first, "--player", greedy}, more);
    };
    const std::string started = "arena-out was started with ";
    const std::vector<Refusal> refusals = {
        {"moves", both({"--moves", "4"}), started + "--moves 3, now 4"},
        {"sandbox", both({"--sandbox"}), started + "no --sandbox, now with it"},
        {"judge timeout", both({"--judge-timeout", "30"}),
         started + "--judge-timeout 78 s, now 30 s"},
        {"audit", both({"--audit"}), started + "no --audit, now with it"},
        {"a player's command",
         {"--player", "first=sh " + root() + "/mine.sh", "--player", greedy},
         started + "player first's command \"" + firstScoringPlayer() + "\", now \"sh " + root() +
             "/mine.sh\": give --rerun first"},
        {"a player left out",
         {"--player", first},
         "arena-out holds player greedy, which is not given"},
        {"a rerun of no player", both({"--rerun", "third"}),
         "--rerun third: arena-out has no such player"},
    };
    for (const auto& refusal : refusals) {
        expectRefused(refusal, true);
    }
    fs::copy_file(judge, root() + "/judge-moved");
    useJudge(root() + "/judge-moved");
    expectRefused({"the judge's path", both({}),
                   started + "--judge " + judge + ", now " + root() + "/judge-moved"},
                  true);
    useJudge(judge);
    const auto size = std::to_string(fs::file_size(judge));
    std::ofstream(judge, std::ios::app) << '\n';
    expectRefused({"the judge rebuilt", both({}),
                   started + "the judge " + judge + " of " + size + " bytes, FNV-1a hash "},
                  true);

    // An arena played until settled is a test of A against B: no player can
    // join it, and neither can take the other's place.
    fs::remove_all(root() + "/arena-out");
    ASSERT_EQ(
        arena(concatenated(base(), {"--player", greedy, "--until-settled", "0,5"})).exitStatus, 0);
    expectRefused({"a player joining a test",
                   {"--player", greedy, "--until-settled", "0,5", "--player", "third=true"},
                   "--until-settled needs exactly two players"});
    expectRefused({"the players of a test swapped",
                   {"--player", greedy, "--player", first, "--until-settled", "0,5"},
                   "arena-out is played until settled between first (A) and greedy (B): give "
                   "these two, in this order, or another --out"},
                  true);
}

// The same of a sandboxed arena's own settings: the sandbox, its limits, and
// each player's allowed paths and passed variables.
TEST_F(ArenaRefusalTest, AResumeWithOtherSandboxSettingsIsRefusedNamingThem) {
    if (const std::string why = whyNoSandbox(); !why.empty()) {
        GTEST_SKIP() << why;
    }
    setenv("GLIMMO_TEST_PASSED", "1", 1);
    setenv("GLIMMO_TEST_OTHER", "1", 1);
    fs::create_directories(root() + "/mine");
    const std::string mine = fs::canonical(root() + "/mine").string();
    const std::vector<std::string> sandbox = {
        "--sandbox", "--memory", "512", "--allow", "first=mine", "--env", "GLIMMO_TEST_PASSED"};
    ASSERT_EQ(arena(concatenated(base(), sandbox)).exitStatus, 0);
    const auto with = [&sandbox](const std::vector<std::string>& more) {
        return concatenated(sandbox, more);
    };
    const std::string started = "arena-out was started with ";
    const std::vector<Refusal> refusals = {
        {"no sandbox", {}, started + "--sandbox, now without it"},
        {"memory",
         {"--sandbox", "--memory", "1024", "--allow", "first=mine", "--env", "GLIMMO_TEST_PASSED"},
         started + "--memory 512, now 1024"},
        {"processes", with({"--processes", "32"}), started + "--processes 64, now 32"},
        {"file size", with({"--file-size", "8"}), started + "--file-size 64, now 8"},
        {"disk", with({"--disk", "100"}), started + "--disk 256, now 100"},
        {"files", with({"--files", "300"}), started + "--files 65536, now 300"},
        {"allowed paths",
         {"--sandbox", "--memory", "512", "--env", "GLIMMO_TEST_PASSED"},
         started + "player first's allowed paths " + mine + ", now none"},
        {"passed variables",
         {"--sandbox", "--memory", "512", "--allow", "first=mine", "--env", "GLIMMO_TEST_OTHER"},
         started + "player first's passed variables GLIMMO_TEST_PASSED, now GLIMMO_TEST_OTHER"},
    };
    for (const auto& refusal : refusals) {
        expectRefused(refusal);
    }
    unsetenv("GLIMMO_TEST_PASSED");
    unsetenv("GLIMMO_TEST_OTHER");
}

TEST_F(ArenaRefusalTest, LayoutsThatWouldFailEveryGameOrShowPlayersTheGamesStartNothing) {
    // A stray file among the games is named with the judge's own message.
    const std::string games = gamesDirectory({"example.txt", "long.txt"});
    writeFile(games + "/README.txt", "These are the games.\n");
    expectRefused({"stray file in the games",
                   {"--games", games},
                   "not a valid game file: " + games + "/README.txt: "},
                  true);
    fs::remove(games + "/README.txt");
    // A player's directory that holds the games, or the arena's directory.
    fs::create_directories(root() + "/mine/out");
    const std::string mine = fs::canonical(root() + "/mine").string();
    fs::copy_file(games + "/example.txt", mine + "/own.txt");
    const std::vector<Refusal> refusals = {
        {"grant holding a game",
         {"--sandbox", "--games", mine + "/own.txt", "--allow", "first=" + mine},
         "player first would be allowed to read " + mine + ", which is or holds game file " + mine +
             "/own.txt"},
        {"grant holding the output",
         {"--sandbox", "--allow", "first=mine", "--out", "mine/out/arena"},
         "player first would be allowed to read " + mine +
             ", which is or holds the output directory " + mine + "/out/arena"},
        {"grant of no player",
         {"--sandbox", "--allow", "second=mine"},
         "no player is named second"},
        {"grant without sandbox", {"--allow", "first=mine"}, "--sandbox"},
    };
    for (const auto& refusal : refusals) {
        expectRefused(refusal);
        EXPECT_FALSE(fs::exists(root() + "/arena-out")) << refusal.name;
        EXPECT_FALSE(fs::exists(root() + "/mine/out/arena")) << refusal.name;
    }
}

// Every sandbox shows the system directories and a few files of /etc to every
// player: a game there (an installed example game, say) is refused by its
// place, links resolved, before any game file is read. Without --sandbox the
// same files are only not games.
TEST_F(ArenaRefusalTest, GamesWhereEverySandboxShowsThemStartNothing) {
    const std::string shell = fs::canonical("/bin/sh").string();
    fs::create_symlink("/bin/sh", root() + "/sneaky.txt");
    const std::string sneaky = fs::canonical(root()).string() + "/sneaky.txt";
    const std::vector<Refusal> refusals = {
        {"an /etc entry",
         {"--sandbox", "--games", "/etc/passwd"},
         "glimmo arena: game /etc/passwd is /etc/passwd, which the sandbox shows to every player "
         "(keep the games elsewhere: copy them, or make fresh ones with glimmo gen)\n"},
        {"a link into /usr",
         {"--sandbox", "--games", "sneaky.txt"},
         "glimmo arena: game " + sneaky + " (that is " + shell +
             ") lies under /usr, which the "
             "sandbox shows to every player"},
        {"no sandbox", {"--games", "/etc/passwd"}, "not a valid game file: /etc/passwd: "},
    };
    for (const auto& refusal : refusals) {
        expectRefused(refusal);
        EXPECT_FALSE(fs::exists(root() + "/arena-out")) << refusal.name;
    }
}

TEST_F(ArenaRefusalTest, ReportRefusesWhatIsNotAnArena) {
    fs::create_directories(root() + "/empty");
    writeFile(root() + "/bad/results.csv", "");
    fs::create_directories(root() + "/bad");
    writeFile(root() + "/bad/results.csv", "a,b\n");
    for (const auto& directory : {"missing", "empty", "bad"}) {
        const auto run = glimmo({"arena", "report", directory});
        EXPECT_EQ(run.exitStatus, 2) << directory;
        EXPECT_NE(run.err.find("glimmo arena report: "), std::string::npos) << run.err;
    }
    const auto format = glimmo({"arena", "report", "empty", "--format", "xml"});
    EXPECT_EQ(format.exitStatus, 2);
}

}  // namespace
}  // namespace glimmo::e2e
