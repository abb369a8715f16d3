// What a sandboxed player may read, and the layouts refused because a path it
// may read would give it the games or the arena's directory, or because every
// sandbox shows a game to every player.

#include "arena/sandbox_access.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "arena/arena_error.h"
#include "support/scratch_directory.h"

namespace glimmo::arena {
namespace {

namespace fs = std::filesystem;

using SandboxAccessTest = ScratchDirectoryTest;

// Each case pairs a path to allow with an output directory and expects the reason for refusing it,
// or nothing. The output directories named here need not exist: arena-out and elsewhere/out are
// never made.
TEST_F(SandboxAccessTest, AnAllowedPathThatIsOrHoldsAGameOrTheOutputIsRefused) {
    // The expected reasons quote full paths, so the scratch directory must be free of links to
    // match them.
    const std::string here = fs::canonical(directory()).string();
    for (const char* made : {"players/anna", "players/anna/games", "games", "players/bob"}) {
        fs::create_directories(made);
    }
    for (const char* file : {"players/anna/run.sh", "players/anna/games/g1.txt", "games/g2.txt",
                             "players/bob/run.sh"}) {
        writeFile(file, "");
    }
    // The link's own path shares nothing with the game's, so the game is found behind it only when
    // the link is resolved.
    fs::create_directory_symlink(here + "/players/anna", "anna-link");
    // One game lies inside a player's own directory, the other apart from the players.
    const std::vector<Game> games = {{"g1", here + "/players/anna/games/g1.txt"},
                                     {"g2", here + "/games/g2.txt"}};
    struct Case {
        std::string allowed;
        std::string out;
        std::optional<std::string> exposure;  // nothing when the path is safe
    };
    // A single file gives away nothing beside it: run.sh may be allowed though a game and the
    // output lie in the same directory, while allowing the directory itself is refused. The
    // scratch directory holds both games, and the first in the list is the one named. Nesting
    // counts both ways for the output: the allowed path may neither hold it nor lie in it.
    const std::vector<Case> cases = {
        {"players/bob/run.sh", "arena-out", std::nullopt},
        {"players/bob", "arena-out", std::nullopt},
        {"players/anna/run.sh", "players/anna/out", std::nullopt},
        {"players/anna", "arena-out", "is or holds game file " + games[0].path},
        {"anna-link", "arena-out", "is or holds game file " + games[0].path},
        {"games/g2.txt", "arena-out", "is or holds game file " + games[1].path},
        {".", "elsewhere/out", "is or holds game file " + games[0].path},
        {"players/bob", "players/bob/out",
         "is or holds the output directory " + here + "/players/bob/out"},
        {"players/bob", "players/bob", "is or holds the output directory " + here + "/players/bob"},
        {"players/bob/run.sh", "players", "lies in the output directory " + here + "/players"},
        // A name that only starts like the output directory is not in it.
        {"players/bob", "players/bo", std::nullopt},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(exposureOf(here + "/" + c.allowed, games, here + "/" + c.out), c.exposure)
            << c.allowed << " with --out " << c.out;
    }
}

// A game is refused where its file lies, links resolved: a link in a private
// place to a system file is no hiding place. The places need not hold games
// (nothing is read), so that the case runs without writing under /usr.
TEST_F(SandboxAccessTest, AGameWhereEverySandboxShowsItIsRefused) {
    // Resolved so that only the links made below, and none on the way to the scratch directory,
    // can change where a game is found to lie.
    const std::string here = fs::canonical(directory()).string();
    fs::create_directories("games");
    writeFile("games/own.txt", "");
    // Two ways to reach a system file from a private place: a link that is the game itself, and a
    // directory link with the game's name behind it. The link to own.txt shows that links as such
    // are accepted.
    fs::create_symlink("/etc/passwd", "games/users.txt");
    fs::create_directory_symlink("/usr/bin", "games/bin");
    fs::create_symlink(here + "/games/own.txt", "games/own-link.txt");
    struct Case {
        std::string path;
        std::optional<std::string> refusal;  // nothing when the game is taken
    };
    // The message adds "that is" with the real path only where it differs from the one given.
    // Under /etc single files are matched, not the whole directory, so /etc/shadow is taken; and
    // /usrlocal only begins like /usr. The target of /usr/bin/env is looked up because it can
    // itself be a link.
    const std::vector<Case> cases = {
        {here + "/games/own.txt", std::nullopt},
        {here + "/games/own-link.txt", std::nullopt},
        {"/usr/share/glimmo/examples/games/long.txt",
         "game /usr/share/glimmo/examples/games/long.txt lies under /usr, which the sandbox "
         "shows to every player"},
        {"/etc/passwd", "game /etc/passwd is /etc/passwd, which the sandbox"},
        {here + "/games/users.txt",
         "game " + here + "/games/users.txt (that is /etc/passwd) is /etc/passwd, which"},
        {here + "/games/bin/env", "(that is " + fs::canonical("/usr/bin/env").string() +
                                      ") lies under /usr, which the sandbox"},
        {"/etc/shadow", std::nullopt},
        {"/usrlocal/game.txt", std::nullopt},
    };
    for (const auto& c : cases) {
        // A harmless game comes first, so a check that stopped after one game would miss the case.
        const std::vector<Game> games = {{"own", here + "/games/own.txt"}, {"g", c.path}};
        try {
            refuseGamesShownToEveryPlayer(games);
            EXPECT_FALSE(c.refusal) << c.path;
        } catch (const ArenaError& error) {
            // Must end the test here if no refusal was expected, since the next check reads the
            // expected text.
            ASSERT_TRUE(c.refusal) << c.path << ": " << error.what();
            // Looked for anywhere in the message, as one expected text begins in the middle.
            EXPECT_NE(std::string(error.what()).find(*c.refusal), std::string::npos)
                << c.path << ": " << error.what();
        }
    }
}

TEST_F(SandboxAccessTest, EachPlayerGetsItsFilesAndItsGrants) {
    const std::string here = fs::canonical(directory()).string();
    fs::create_directories("anna/data");
    writeFile("anna/run.sh", "");
    ArenaPlan plan;
    plan.players = {{"anna", "sh anna/run.sh"}, {"bob", "/bin/true"}};
    // The same directory granted under two spellings must end up as one entry. Grants are relative
    // to the directory given last.
    grantPaths(plan.players, {parseGrant("anna=anna/data"), parseGrant("anna=./anna/data")}, here);
    fs::create_directories("bin");
    writeFile("bin/bot", "");
    // A search of the PATH looks for a program that can be executed, so bot needs the permission.
    fs::permissions("bin/bot", fs::perms::owner_all);
    plan.players.emplace_back("carl", "bot --fast");  // found on the PATH
    // The PATH is passed in, not taken from the environment, and begins with a directory that does
    // not exist, which the search must step over.
    const auto allowed = allowedPaths(plan, here, "/nowhere:" + here + "/bin");
    // The script named in the command comes first, then the grant; sh itself is not listed.
    EXPECT_EQ(allowed.at("anna"),
              (std::vector<std::string>{here + "/anna/run.sh", here + "/anna/data"}));
    // A player who needs no path still has an entry, an empty one; at() would throw if it were
    // left out.
    EXPECT_EQ(allowed.at("bob"), std::vector<std::string>{});
    EXPECT_EQ(allowed.at("carl"), std::vector<std::string>{here + "/bin/bot"});

    // The path exists but the player does not; in the next line it is the other way round.
    EXPECT_THROW(grantPaths(plan.players, {parseGrant("carol=anna/data")}, here), ArenaError);
    EXPECT_THROW(grantPaths(plan.players, {parseGrant("anna=missing")}, here), ArenaError);
    // No equals sign, no player, no path: each is refused while parsing, before any player or file
    // is looked up.
    for (const char* bad : {"anna", "=x", "anna="}) {
        EXPECT_THROW(parseGrant(bad), ArenaError) << bad;
    }
    try {
        // The game's file is never made: the refusal rests on the paths alone.
        refuseExposingPaths({{"anna", {here + "/anna"}}}, {{"g", here + "/anna/data/g.txt"}},
                            here + "/out");
        ADD_FAILURE() << "not refused";
    } catch (const ArenaError& error) {
        // The message must name the player as well as the path, then give the same reason as
        // exposureOf.
        EXPECT_EQ(std::string(error.what())
                      .rfind("player anna would be allowed to read " + here +
                                 "/anna, which is or holds game file " + here + "/anna/data/g.txt",
                             0),
                  0u)
            << error.what();
    }
}

}  // namespace
}  // namespace glimmo::arena
