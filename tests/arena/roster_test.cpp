/*
 * Writes small TOML rosters into a scratch directory and compares what readRoster makes of them
 * with the expected settings, players or refusal. One roster sets nearly everything and shows how
 * values are typed and paths resolved; another puts characters outside ASCII into the string kinds
 * TOML has. The refused rosters are each written over the same roster.toml and read at once, so
 * every case stands alone. Their errors are compared only by how they begin, the file name and
 * line first, which leaves the end of a message free to change.
 */
#include "arena/roster.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "arena/arena_error.h"
#include "support/scratch_directory.h"

namespace glimmo::arena {
namespace {

namespace fs = std::filesystem;

using RosterTest = ScratchDirectoryTest;

// The games and the allowed directory are made first because a roster naming a path that does not
// exist is refused. The output directory "results" is not made, and the roster is taken all the
// same.
TEST_F(RosterTest, SettingsAndPlayersWithPathsFromTheRostersDirectory) {
    fs::create_directories("contest/games");
    fs::create_directories("contest/anna/src");
    fs::create_directories("contest/data");
    writeFile("contest/games/g.txt", "");
    // The settings stand before the first [[player]]: in TOML a key after that header belongs to
    // the player. That is how env can appear both here and under anna with different meanings.
    writeFile("contest/roster.toml", R"(# a contest
games = ["games", "games/g.txt"]
moves = 200
out = "results"
sandbox = true
memory = 512
processes = 32
file-size = 8
disk = 16
files = 1000
judge-timeout = 90
audit = true
keep-output = true
jobs = 3
env = ["PYTHONPATH"]

[[player]]
name = "anna"
command = '"$GLIMMO_BUILD"/player'
source = "anna/src"
build = "g++ -O2 -o player main.cpp"
build-time-limit = 60
allow = ["data"]
env = ["ANNA_LEVEL", "LANGUAGE"]

[[player]]
name = "bob"
command = "python3 bob.py"
)");
    // Paths are compared as text, so the scratch directory is resolved first; a link on the way to
    // it would otherwise make equal places look different.
    const std::string here = fs::canonical(directory()).string();
    // The roster is named relative to the working directory, yet its own paths count from
    // contest/, where it lies: "games" comes back as contest/games under the scratch directory.
    const Roster roster = readRoster("contest/roster.toml");
    const RosterSettings& settings = roster.settings;
    // A directory stays one entry and is not opened up into its files here, so g.txt, reached
    // through both entries, is not dropped as a duplicate.
    EXPECT_EQ(settings.games,
              (std::vector<std::string>{here + "/contest/games", here + "/contest/games/g.txt"}));
    EXPECT_EQ(settings.moves, 200);
    EXPECT_EQ(settings.out, here + "/contest/results");
    EXPECT_EQ(settings.sandbox, true);
    // The limits keep the roster's own key names. The whole map is compared, so a key such as
    // judge-timeout straying into it would fail too.
    EXPECT_EQ(
        settings.limits,
        (std::map<std::string, std::int64_t>{
            {"memory", 512}, {"processes", 32}, {"file-size", 8}, {"disk", 16}, {"files", 1000}}));
    EXPECT_EQ(settings.judgeTimeoutSeconds, 90);
    EXPECT_EQ(settings.audit, true);
    EXPECT_EQ(settings.keepOutput, true);
    EXPECT_EQ(settings.jobs, 3);
    // The roster has no judge key, and this shows that the absence stays visible instead of being
    // filled with a value.
    EXPECT_FALSE(settings.judge);
    // Variables for the whole arena stay apart from a player's own: PYTHONPATH is not copied into
    // anna's list below.
    EXPECT_EQ(settings.passedVariables, std::vector<std::string>{"PYTHONPATH"});

    ASSERT_EQ(roster.players.size(), 2u);
    const Player& anna = roster.players[0].player;
    EXPECT_EQ(anna.name, "anna");
    // The roster has this command in single quotes, so the double quotes reach the player
    // unchanged, and $GLIMMO_BUILD is left unexpanded.
    EXPECT_EQ(anna.command, "\"$GLIMMO_BUILD\"/player");
    EXPECT_EQ(anna.build, "g++ -O2 -o player main.cpp");
    EXPECT_EQ(anna.buildTimeLimitSeconds, 60);
    EXPECT_EQ(anna.allowed, std::vector<std::string>{here + "/contest/data"});
    EXPECT_EQ(anna.passedVariables, (std::vector<std::string>{"ANNA_LEVEL", "LANGUAGE"}));
    EXPECT_TRUE(anna.fromRoster);
    EXPECT_EQ(roster.players[0].source, here + "/contest/anna/src");
    const Player& bob = roster.players[1].player;
    // Commands are not paths: bob.py is kept as written, with no directory put before it.
    EXPECT_EQ(bob.command, "python3 bob.py");
    EXPECT_EQ(bob.build, "");
    EXPECT_EQ(bob.buildTimeLimitSeconds, kDefaultBuildTimeLimitSeconds);
    EXPECT_FALSE(roster.players[1].source);
}

// Each problem is named with the roster's line, so that thirty entries are
// mended without a search.
// Characters outside ASCII stand in strings and comments as TOML has them,
// whatever quotes the strings have; anywhere else the roster is refused at
// their line, before the TOML reader would meet them.
TEST_F(RosterTest, CharactersOutsideAsciiInStringsAndComments) {
    writeFile("roster.toml", R"(# soutěž: hráči a jejich příkazy
[[player]]
name = "anna"   # Anna Nováková
command = "./hráč --jméno \"Žofie\" \u00e9"

[[player]]
name = "bob"
command = 'C:\Users\bob "é" ščř'

[[player]]
name = "cyril"
command = """
čtyři "uvozovky" ""
řádky"""
build = '''
ťuk \n '' ďábel'''
)");
    const Roster roster = readRoster("roster.toml");
    ASSERT_EQ(roster.players.size(), 3u);
    EXPECT_EQ(roster.players[0].player.command, "./hráč --jméno \"Žofie\" é");
    // In single quotes \U and \b are plain characters; in double quotes TOML would take them for
    // escapes.
    EXPECT_EQ(roster.players[1].player.command, R"(C:\Users\bob "é" ščř)");
    // The line break right after the opening quotes is dropped, the one inside is kept, and two
    // quotes in a row do not end the string.
    EXPECT_EQ(roster.players[2].player.command, "čtyři \"uvozovky\" \"\"\nřádky");
    EXPECT_EQ(roster.players[2].player.build, "ťuk \\n '' ďábel");

    const std::vector<std::pair<std::string, std::string>> refused = {
        {"moves = 3\nmoves2 ¡= 4\n", "roster.toml:2: a character outside ASCII"},
        {"[[player]]\xef\xbb\xb7\nname = \"a\"\n", "roster.toml:1: a character outside ASCII"},
        {"moves = 2uuuL\"\"\"\xef\xbb\xb7=1\n", "roster.toml:1: "},
        {"# \xff\n", "roster.toml:1: the roster is not UTF-8"},
        {"\n\ncommand = \"\\é\"\n", "roster.toml:3: a backslash escapes"},
    };
    for (const auto& [text, message] : refused) {
        writeFile("roster.toml", text);
        try {
            readRoster("roster.toml");
            ADD_FAILURE() << "read: " << text;
        } catch (const ArenaError& error) {
            EXPECT_EQ(std::string(error.what()).substr(0, message.size()), message) << text;
        }
    }
}

TEST_F(RosterTest, ProblemsNamedWithTheirLine) {
    // This directory exists so that the cases naming "there" fail for the reason they test, a
    // string in place of an array or a source with no build, and not for a missing path.
    fs::create_directories("there");
    const struct {
        const char* text;
        const char* message;
    } cases[] = {
        {"moves = 10\nmoves = 11\n", "roster.toml:2: "},
        {"moves = \"ten\"\n", "roster.toml:1: moves must be a whole number from 0 to"},
        {"moves = -1\n", "roster.toml:1: moves must be a whole number"},
        {"\n\nmemory = 0\n", "roster.toml:3: memory must be a whole number from 1 to"},
        {"sandbox = 1\n", "roster.toml:1: sandbox must be true or false"},
        {"keep-output = \"yes\"\n", "roster.toml:1: keep-output must be true or false"},
        {"movse = 10\n", "roster.toml:1: unknown setting movse"},
        {"games = [\"nowhere\"]\n", "roster.toml:1: games: no such path: "},
        {"env = [\"2X\"]\n", "roster.toml:1: env: 2X is not a variable's name"},
        {"[player]\nname = \"a\"\n", "roster.toml:1: player must be tables"},
        {"[[player]]\nname = \"a\"\n", "roster.toml:1: a [[player]] needs a name and a command"},
        {"[[player]]\nname = \"a b\"\ncommand = \"x\"\n",
         "roster.toml:2: player name must be letters, digits"},
        {"[[player]]\nname = \"a\"\ncommand = \"x\"\ncomand = \"y\"\n",
         "roster.toml:4: unknown key comand of a player"},
        {"[[player]]\nname = \"a\"\ncommand = \"x\"\n[[player]]\nname = \"a\"\ncommand = \"y\"\n",
         "roster.toml:4: player a is named twice"},
        {"[[player]]\nname = \"a\"\ncommand = \"x\"\nallow = [\"gone\"]\n",
         "roster.toml:4: allow: no such path: "},
        {"[[player]]\nname = \"a\"\ncommand = \"x\"\nallow = \"there\"\n",
         "roster.toml:4: allow must be an array of paths"},
        {"[[player]]\nname = \"a\"\ncommand = \"x\"\nsource = \"there\"\n",
         "roster.toml:1: player a has a source but no build"},
        {"[[player]]\nname = \"a\"\ncommand = \"x\"\nbuild = \"make\"\nbuild-time-limit = 0\n",
         "roster.toml:5: build-time-limit must be a whole number from 1"},
        {"[[player]\n", "roster.toml:1: "},
    };
    for (const auto& c : cases) {
        writeFile("roster.toml", c.text);
        try {
            readRoster("roster.toml");
            ADD_FAILURE() << "accepted: " << c.text;
        } catch (const ArenaError& error) {
            // Searching backwards from position 0 can match only at the start, so this is a test
            // of the prefix.
            EXPECT_EQ(std::string(error.what()).rfind(c.message, 0), 0u) << c.text << "\n"
                                                                         << error.what();
        }
    }
    EXPECT_THROW(readRoster("missing.toml"), ArenaError);
}

}  // namespace
}  // namespace glimmo::arena
